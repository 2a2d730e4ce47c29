// The screen: what the program wants shown, cell by cell, and what the
// terminal shows. Everything that draws puts cells into a Screen; the event
// loop then asks it to flush, which writes only the cells that differ, in
// one write. A whole painting (the form shown afresh) is written as it is
// drawn, piece after piece, since the terminal's frame was cleared for it.
//
// A cell is one column of the terminal: a character (one or two Shift-JIS
// bytes), whether it is drawn two columns wide, and its attribute (the
// terminal string in force when it was drawn). A run of text (one call of
// text) takes as many columns as it has bytes, as in the form: where the
// terminal draws a character narrower, the letters stay together and the
// blanks that make up for it come at the end of the run. A cell holds only
// printable characters; any other byte is shown as '?'.
//
// The sequences written (\e is the escape byte 0x1B), besides the eight
// terminal strings (terminal_strings.h):
//   "\e[%d;%dH"              cursor to a row and column
//   "\e[%dC"                 cursor right by some columns
//   "\e[K"                   erase the row from the cursor
//   "\e[H"                   after a clear string that ends with "\e[2J"
//   "\e[%d;1H\e[1J\e[K\e[1;1H"  clear of the form's lines only
//   "\a"                     the bell
//   "\e[s" "\e[?1049h"       save the user's screen
//   "\e[?1049l" "\e[u"       restore it
//   "\e[?2004h" "\e[?2004l"  bracketed paste on and off
//   "\e[?2026h" "\e[?2026l"  synchronized output around a flush of several rows
//   "\e0" "\e1"              the console's form and command modes
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/streams.h"
#include "terminal/terminal_strings.h"

// Attributes of cells besides the terminal strings TS_END..TS_UNDERLINE.
enum : uint8_t {
    ATTR_CLEARED = TS_COUNT,      // blank as a clear or an erase leaves it
    ATTR_UNKNOWN = TS_COUNT + 1,  // not known: what earlier programs left there
};

struct Cell {
    char bytes[2] = {' ', '\0'};
    uint8_t size = 1;  // bytes of the character; 0: right half of a character drawn two columns wide
    bool wide = false;  // drawn two columns wide
    uint8_t attribute = ATTR_UNKNOWN;
};

class Screen {
public:
    // A screen of a fixed size (rows or columns 0: as large as is drawn).
    // Its flushes are kept for the caller (take_written) unless it is the
    // terminal's.
    Screen(int rows = 0, int columns = 0);
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The window's size; a change forgets what the terminal shows.
    void set_window(int rows, int columns);
    // The terminal's screen takes the size from the terminal (no limit when
    // it has none); any other keeps its own.
    void update_window();
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // ---- A form taller than the window
    // Rows `top` to top + height - 1 of what is drawn show on the window's
    // rows 1 to height; the others are not drawn. Height 0: every row where
    // it is (the form fits).
    void set_view(int top, int height);
    int view_top() const { return view_height_ > 0 ? view_top_ : 1; }
    int view_height() const { return view_height_; }
    // While on, rows are the window's own (the preview's, the message row),
    // whatever the view.
    void window_rows(bool on) { window_rows_ = on; }

    // ---- Drawing into the frame
    // Terminal string n: an attribute is used for the cells drawn next, the
    // cursor strings say whether the cursor shows; TS_END and TS_CLEAR are
    // written as they are.
    void send(int n);
    // The attribute (TS_END to TS_UNDERLINE) the next cells are drawn in.
    int attribute() const { return pen_attribute_; }
    // Where the next text goes (from 1), and where the cursor is put at the
    // flush.
    void move(int row, int column);
    // To where byte `offset` of a text drawn from `column` is shown: a
    // character drawn narrower than its columns leaves its blanks for the
    // end of the run, so the place goes by the columns drawn.
    void move_into(int row, int column, const char* text, int offset);
    void right(int n);
    // A run of text at the cursor place; what lies beyond the window is not
    // drawn (a double-byte character is never cut in two).
    void text(const char* text);
    void text(const char* text, std::size_t n);
    // The text padded with blanks to `width` bytes, after it (left) or
    // before it; a longer text is drawn whole.
    void padded(const char* text, int width, bool left);
    // A number right-aligned in `width` columns.
    void number(int value, int width);
    // A screen line from its first column, cut at `stops` (ascending columns
    // where fields begin) into runs, so that what follows a stop keeps the
    // column the form gives it. Through the console writer when `console`
    // and the form is being painted.
    void screen_line(int row, const char* text, const int* stops, int count, bool console);
    // Blanks from the cursor place to the end of its row.
    void erase_to_end();
    // The message row, the window's last: erased, then the text. Nothing
    // without a window size.
    void message_row(const char* text);
    // How many times the message row was written.
    int message_count() const { return messages_; }
    // While held, the message row keeps what message_row put there: nothing
    // else draws on the window's last row (a field there, a screen line).
    void hold_message_row(bool on) { message_held_ = on; }
    void bell() { bell_ = true; }

    // ---- A whole painting
    // What the terminal shows is forgotten; what is drawn until end_paint is
    // written in the order it is drawn (the clear first).
    void begin_paint();
    void end_paint();
    // Clears the screen for a painting: with form_lines_only, only lines 1
    // to `lines`, so that the lines below keep what earlier programs wrote.
    void clear(bool form_lines_only, int lines);

    // ---- Terminal modes, written in order with what was drawn before
    void save_screen();
    void restore_screen();
    bool screen_saved() const { return screen_saved_; }
    void paste_mode(bool on);
    bool paste_mode_on() const { return paste_marked_; }
    void form_mode(bool form);
    // The bytes of a terminal mode or query, exactly as given.
    void control(const char* bytes);
    // A line of text off the form (between runs), with its line break.
    void write_line(const char* text);
    // Whether flushes of more than one row are wrapped in synchronized
    // output (the terminal said it has it).
    void set_synchronized_output(bool on) { synchronized_ = on; }

    // Writes what changed since the last flush, and the cursor where the
    // last move put it, in one write. False, with nothing of the frame
    // written, when the terminal's window changed its size since: the form
    // is to be painted again at the new size.
    bool flush();

    // ---- Reading the frame (what is wanted on the screen)
    // A row's characters, one column each (the right half of a wide
    // character adds nothing), unknown cells as blanks.
    std::string row_text(int row) const;
    // A row's attributes, one letter a column: ' ' plain, 'r' reverse,
    // 'u' underline ('.' unknown).
    std::string row_attributes(int row) const;
    const Cell& cell(int row, int column) const;
    int cursor_row() const { return pen_row_; }
    int cursor_column() const { return pen_column_; }
    bool cursor_shown() const { return cursor_wanted_; }
    // The bytes of the flushes so far, for a screen not the terminal's.
    std::string take_written();
    // A screen not the terminal's writes its flushes into this writer
    // instead (none: kept for take_written), and ends the program as the
    // terminal's does when the writer's descriptor is gone.
    void write_to(OutStream* out) { sink_ = out; }
    // The bytes of the last flush.
    std::size_t last_flush_bytes() const { return last_flush_; }
    // Every cell back to unknown, modes off, no window (tests).
    void reset();

private:
    struct Frame {
        int rows = 0;
        int columns = 0;
        std::vector<Cell> cells;
        Cell fill;  // what cells beyond the drawn area hold
        Cell& at(int row, int column) { return cells[static_cast<std::size_t>((row - 1) * columns + column - 1)]; }
        const Cell& at(int row, int column) const {
            return cells[static_cast<std::size_t>((row - 1) * columns + column - 1)];
        }
        void resize(int new_rows, int new_columns);
        void fill_all(const Cell& c);
    };

    bool reaches(int row, int column);
    void put(int row, int column, const Cell& c);
    void put_run(const char* text, std::size_t n, std::string* recorded);
    void settle();
    void diff_row(int row, std::string& out);
    void cursor_to(int row, int column, std::string& out);
    void attribute_to(int attribute, std::string& out);
    void emit(const std::string& bytes);

    int rows_ = -1;  // -1: not set yet
    int columns_ = -1;
    Frame wanted_;
    Frame shown_;
    bool terminal_ = false;  // the terminal's own: flushes go to the screen writer

    int pen_row_ = 1;
    int pen_column_ = 1;
    int pen_attribute_ = TS_END;
    bool cursor_wanted_ = true;
    bool placed_ = false;  // the cursor goes where the pen is (not after a clear or a mode's bytes)

    // What the terminal is known to be in: its cursor (0: not known), the
    // attribute in force, whether the cursor shows.
    int term_row_ = 0;
    int term_column_ = 0;
    int term_attribute_ = TS_END;
    bool term_cursor_ = true;

    int window_row(int row) const;
    int view_top_ = 1;
    int view_height_ = 0;
    bool window_rows_ = false;
    bool message_held_ = false;
    bool in_message_ = false;  // message_row is drawing
    bool painting_ = false;
    std::size_t paint_from_ = std::string::npos;  // where a painting's bytes begin in pending_
    bool painted_ = false;        // a painting waits to go out
    std::string pending_;         // bytes to go out before the changed cells
    bool bell_ = false;
    int messages_ = 0;
    bool screen_saved_ = false;
    bool paste_marked_ = false;
    bool synchronized_ = false;
    bool gone_ = false;  // the terminal could not be written to: nothing more is written
    std::string written_;
    OutStream* sink_ = nullptr;
    std::size_t last_flush_ = 0;

    friend Screen& terminal_screen();
};

// The terminal's screen: one for the process, as the terminal is.
Screen& terminal_screen();
