#include "terminal/screen.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/cp932_table.h"
#include "platform/locale_codec.h"
#include "platform/program_exit.h"
#include "platform/state_reset.h"
#include "platform/streams.h"
#include "platform/terminal_mode.h"

namespace {

// A frame without a window grows as it is drawn, up to this.
constexpr int GROWN_MAX = 1024;

constexpr const char* PLAIN = "\x1b[m";
constexpr const char* UNKNOWN_LOOK = "";

bool trail_byte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// The look of an attribute: its terminal string (a clear leaves the plain one).
const char* look(int attribute) {
    if (attribute == ATTR_CLEARED) return PLAIN;
    if (attribute == ATTR_UNKNOWN) return UNKNOWN_LOOK;
    return term_strings[attribute];
}

bool same_look(int a, int b) { return a == b || std::strcmp(look(a), look(b)) == 0; }

bool same_cell(const Cell& a, const Cell& b) {
    if (a.attribute == ATTR_UNKNOWN || b.attribute == ATTR_UNKNOWN) return a.attribute == b.attribute;
    return a.size == b.size && a.wide == b.wide && a.bytes[0] == b.bytes[0] && (a.size < 2 || a.bytes[1] == b.bytes[1]) &&
           same_look(a.attribute, b.attribute);
}

bool plain_blank(const Cell& c) {
    return c.attribute != ATTR_UNKNOWN && c.size == 1 && c.bytes[0] == ' ' && std::strcmp(look(c.attribute), PLAIN) == 0;
}

Cell blank(uint8_t attribute) {
    Cell c;
    c.attribute = attribute;
    return c;
}

// The attribute a plain blank is written in: a terminal string that is the
// plain one, or -1.
int plain_attribute() {
    for (int n : {TS_FIELD, TS_SCREEN, TS_END})
        if (std::strcmp(term_strings[n], PLAIN) == 0) return n;
    return -1;
}

char* put_number(char* p, int value) {
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    if (value < 0) *p++ = '-';
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (n > 0) *p++ = digits[--n];
    return p;
}

// "\e[" number final, or "\e[" first ";" second final.
void csi(std::string& out, int first, char final, int second = -1) {
    char seq[32];
    char* p = seq;
    *p++ = '\x1b';
    *p++ = '[';
    p = put_number(p, first);
    if (second >= 0) {
        *p++ = ';';
        p = put_number(p, second);
    }
    *p++ = final;
    out.append(seq, static_cast<std::size_t>(p - seq));
}

}  // namespace

void Screen::Frame::resize(int new_rows, int new_columns) {
    if (new_rows == rows && new_columns == columns) return;
    std::vector<Cell> grown(static_cast<std::size_t>(new_rows) * static_cast<std::size_t>(new_columns), fill);
    for (int r = 1; r <= std::min(rows, new_rows); ++r)
        for (int c = 1; c <= std::min(columns, new_columns); ++c)
            grown[static_cast<std::size_t>((r - 1) * new_columns + c - 1)] = at(r, c);
    cells.swap(grown);
    rows = new_rows;
    columns = new_columns;
}

void Screen::Frame::fill_all(const Cell& c) {
    fill = c;
    std::fill(cells.begin(), cells.end(), c);
}

Screen::Screen(int rows, int columns) { set_window(rows, columns); }

void Screen::set_window(int rows, int columns) {
    if (rows < 0) rows = 0;
    if (columns < 0) columns = 0;
    if (rows == rows_ && columns == columns_) return;
    rows_ = rows;
    columns_ = columns;
    wanted_.resize(rows, columns);
    shown_.resize(rows, columns);
    shown_.fill_all(blank(ATTR_UNKNOWN));
    term_row_ = term_column_ = 0;
}

void Screen::update_window() {
    if (!terminal_) return;  // a screen of its own keeps the size it was given
    int rows = 0, columns = 0;
    if (!terminal_window_size(rows, columns)) rows = columns = 0;
    set_window(rows, columns);
}

// Whether a cell lies inside the window; a frame without a window grows to it.
bool Screen::reaches(int row, int column) {
    if (row < 1 || column < 1) return false;
    if (message_held_ && !in_message_ && row == rows_) return false;
    if (rows_ > 0 && row > rows_) return false;
    if (columns_ > 0 && column > columns_) return false;
    if (row > wanted_.rows || column > wanted_.columns) {
        if (row > GROWN_MAX || column > GROWN_MAX) return false;
        int r = std::max(row, wanted_.rows), c = std::max(column, wanted_.columns);
        wanted_.resize(r, c);
        shown_.resize(r, c);
    }
    return true;
}

// A cell into the wanted frame; a wide character it cuts in two becomes a blank.
void Screen::put(int row, int column, const Cell& c) {
    Frame& f = wanted_;
    Cell& old = f.at(row, column);
    if (old.size == 0 && column > 1) f.at(row, column - 1) = blank(f.at(row, column - 1).attribute);
    if (old.wide && column < f.columns) f.at(row, column + 1) = blank(old.attribute);
    old = c;
    if (!c.wide) return;
    Cell& right = f.at(row, column + 1);
    if (right.wide && column + 1 < f.columns) f.at(row, column + 2) = blank(right.attribute);
    right = blank(c.attribute);
    right.size = 0;
}

// The run's characters side by side from the pen, then the blanks of those
// drawn narrower than their bytes; the pen goes on by the run's bytes.
void Screen::put_run(const char* text, std::size_t n, std::string* recorded) {
    int row = pen_row_;
    int start = pen_column_;
    int drawn = 0;  // columns the characters placed take
    int bytes = 0;  // ... and their bytes
    bool cut = false;
    for (std::size_t i = 0; i < n;) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        Cell c;
        c.attribute = static_cast<uint8_t>(pen_attribute_);
        int size = 1;
        int columns = 1;
        if (cp932_lead_byte(b) && i + 1 < n && trail_byte(static_cast<unsigned char>(text[i + 1]))) {
            size = 2;
            c.bytes[0] = text[i];
            c.bytes[1] = text[i + 1];
            c.size = 2;
            columns = codec_screen_columns(text + i, 2);
        } else {
            // Control bytes (and a lead byte without its second) never reach
            // the terminal.
            bool shown = b >= 0x20 && b != 0x7F && !(b >= 0x80 && b <= 0x9F);
            c.bytes[0] = shown ? static_cast<char>(b) : '?';
        }
        c.wide = columns == 2;
        i += static_cast<std::size_t>(size);
        if (cut) continue;
        int at = start + drawn;
        if (!reaches(row, at + columns - 1)) {
            cut = true;
            continue;
        }
        put(row, at, c);
        if (recorded) recorded->append(c.bytes, c.size);
        drawn += columns;
        bytes += size;
    }
    for (int k = 0; k < bytes - drawn; ++k) {
        if (!reaches(row, start + drawn + k)) break;
        put(row, start + drawn + k, blank(static_cast<uint8_t>(pen_attribute_)));
        if (recorded) recorded->push_back(' ');
    }
    pen_column_ = start + static_cast<int>(n);
    placed_ = true;
}

void Screen::send(int n) {
    if (n < 0 || n >= TS_COUNT) return;
    if (n == TS_END || n == TS_CLEAR) {
        if (n == TS_END) pen_attribute_ = TS_END;
        control(term_strings[n]);
        if (n == TS_END) term_attribute_ = TS_END;
        return;
    }
    if (n <= TS_UNDERLINE) {
        pen_attribute_ = n;
    } else {
        cursor_wanted_ = n == TS_CURSOR_ON;
    }
    if (painting_) pending_ += term_strings[n];
}

void Screen::set_view(int top, int height) {
    view_top_ = top < 1 ? 1 : top;
    view_height_ = height < 0 ? 0 : height;
}

// The window's row of a row drawn, 0 for one outside the view.
int Screen::window_row(int row) const {
    if (view_height_ <= 0 || window_rows_) return row;
    int shown = row - view_top_ + 1;
    return shown >= 1 && shown <= view_height_ ? shown : 0;
}

void Screen::move(int row, int column) {
    pen_row_ = window_row(row);
    pen_column_ = column;
    placed_ = true;
    if (painting_ && pen_row_ > 0) csi(pending_, pen_row_, 'H', column);
}

void Screen::move_into(int row, int column, const char* text, int offset) {
    move(row, column + codec_screen_columns(text, static_cast<std::size_t>(offset)));
}

void Screen::right(int n) {
    if (n <= 0) return;
    pen_column_ += n;
    placed_ = true;
    if (painting_) csi(pending_, n, 'C');
}

void Screen::text(const char* text) { this->text(text, std::strlen(text)); }

void Screen::text(const char* text, std::size_t n) { put_run(text, n, painting_ ? &pending_ : nullptr); }

void Screen::padded(const char* text, int width, bool left) {
    if (width < 0) {
        left = true;
        width = -width;
    }
    std::size_t length = std::strlen(text);
    std::size_t pad = static_cast<std::size_t>(width) > length ? static_cast<std::size_t>(width) - length : 0;
    std::string run;
    run.reserve(length + pad);
    if (!left) run.append(pad, ' ');
    run.append(text, length);
    if (left) run.append(pad, ' ');
    this->text(run.data(), run.size());
}

void Screen::number(int value, int width) {
    char digits[16];
    *put_number(digits, value) = '\0';
    padded(digits, width, false);
}

void Screen::screen_line(int row, const char* text, const int* stops, int count, bool console) {
    // Quick screen output: the painting's screen text goes straight to the
    // terminal device, after what the screen writer holds.
    bool quick = console && painting_ && terminal_;
    std::string piece;
    auto place = [&](int column) {
        if (!quick) return move(row, column);
        pen_row_ = window_row(row);
        pen_column_ = column;
        placed_ = true;
        if (pen_row_ > 0) csi(piece, pen_row_, 'H', column);
    };
    auto run = [&](const char* from, std::size_t n) {
        if (!quick) return this->text(from, n);
        put_run(from, n, &piece);
    };
    place(1);
    std::size_t n = std::strlen(text);
    std::size_t from = 0;
    for (int k = 0; k < count; ++k) {
        if (stops[k] < 1) continue;
        std::size_t to = static_cast<std::size_t>(stops[k] - 1);
        if (to <= from || to >= n) continue;
        // A piece drawn as wide as its bytes leaves the place where the next
        // one belongs: it goes on in the same run.
        if (codec_screen_columns(text + from, to - from) == static_cast<int>(to - from)) continue;
        run(text + from, to - from);
        place(stops[k]);
        from = to;
    }
    run(text + from, n - from);
    if (!quick) return;
    emit(pending_);
    pending_.clear();
    paint_from_ = std::string::npos;
    console_write(piece.c_str());
}

void Screen::erase_to_end() {
    if (painting_ && pen_row_ > 0) pending_ += "\x1b[K";
    int row = pen_row_;
    int last = columns_ > 0 ? columns_ : wanted_.columns;
    for (int c = std::max(pen_column_, 1); c <= last; ++c)
        if (reaches(row, c)) put(row, c, blank(ATTR_CLEARED));
}

void Screen::message_row(const char* text) {
    if (rows_ <= 0 || columns_ <= 0) return;
    ++messages_;
    in_message_ = true;
    bool own = window_rows_;
    window_rows_ = true;
    move(rows_, 1);
    erase_to_end();  // first: the text may reach the last column
    this->text(text);
    window_rows_ = own;
    in_message_ = false;
}

// What was drawn and not yet written is not written now: the painting
// clears the screen and draws it all again (at the window's size now).
void Screen::begin_paint() {
    painting_ = true;
    paint_from_ = pending_.size();
    shown_.fill_all(blank(ATTR_UNKNOWN));
}

void Screen::end_paint() {
    painting_ = false;
    shown_.cells = wanted_.cells;
    shown_.fill = wanted_.fill;
    bool inside = (rows_ <= 0 || pen_row_ <= rows_) && (columns_ <= 0 || pen_column_ <= columns_);
    term_row_ = inside ? pen_row_ : 0;
    term_column_ = inside ? pen_column_ : 0;
    term_attribute_ = pen_attribute_;
    term_cursor_ = cursor_wanted_;
    painted_ = true;
}

// Today's terminals leave the cursor where it was on "\e[2J"; the consoles
// the scripts were written for moved it home, so a clear string ending with
// it is followed by "\e[H".
void Screen::clear(bool form_lines_only, int lines) {
    settle();
    if (form_lines_only) {
        csi(pending_, lines, 'H', 1);
        pending_ += "\x1b[1J\x1b[K\x1b[1;1H";
        for (Frame* f : {&wanted_, &shown_}) {
            for (int r = 1; r <= f->rows; ++r)
                for (int c = 1; c <= f->columns; ++c) f->at(r, c) = blank(r <= lines ? ATTR_CLEARED : ATTR_UNKNOWN);
            f->fill = blank(ATTR_UNKNOWN);
        }
        term_row_ = term_column_ = 1;
        placed_ = false;
        return;
    }
    const char* clear = term_strings[TS_CLEAR];
    pending_ += clear;
    std::size_t n = std::strlen(clear);
    bool home = n >= 4 && std::strcmp(clear + n - 4, "\x1b[2J") == 0;
    if (home) pending_ += "\x1b[H";
    wanted_.fill_all(blank(ATTR_CLEARED));
    shown_.fill_all(blank(ATTR_CLEARED));
    term_row_ = term_column_ = home ? 1 : 0;
    placed_ = false;
}

// What was drawn before goes out before the mode's bytes.
void Screen::control(const char* bytes) {
    settle();
    pending_ += bytes;
    placed_ = false;
}

// There is no text screen memory to copy: the terminal's alternate screen
// keeps the user's screen while the form is shown.
void Screen::save_screen() {
    control("\x1b[s\x1b[?1049h");
    screen_saved_ = true;
}

void Screen::restore_screen() {
    control("\x1b[?1049l\x1b[u");
    screen_saved_ = false;
    term_row_ = term_column_ = 0;
}

void Screen::paste_mode(bool on) {
    control(on ? "\x1b[?2004h" : "\x1b[?2004l");
    paste_marked_ = on;
}

void Screen::form_mode(bool form) { control(form ? "\x1b" "0" : "\x1b" "1"); }

void Screen::write_line(const char* text) {
    settle();
    std::string line;
    for (const char* p = text; *p; ++p) line += (static_cast<unsigned char>(*p) < 0x20 && *p != '\n') ? '?' : *p;
    pending_ += line;
    pending_ += '\n';
    term_row_ = term_column_ = 0;
    placed_ = false;
}

// The changed cells so far go into the pending bytes, outside a painting.
void Screen::settle() {
    if (painting_) return;
    for (int r = 1; r <= wanted_.rows; ++r) diff_row(r, pending_);
}

void Screen::cursor_to(int row, int column, std::string& out) {
    if (term_row_ == row && term_column_ == column) return;
    if (term_row_ == row && term_column_ > 1 && column == term_column_ - 1) {
        out += '\b';  // one column back
    } else if (term_row_ == row && term_column_ > 0 && column > term_column_) {
        int gap = column - term_column_;
        // A few cells the terminal already shows in the attribute in force
        // are shorter written again than skipped.
        bool rewrite = gap <= 3;
        for (int c = term_column_; rewrite && c < column; ++c) {
            const Cell& s = shown_.at(row, c);
            rewrite = s.attribute != ATTR_UNKNOWN && s.size == 1 && !s.wide && same_cell(s, wanted_.at(row, c)) &&
                      same_look(s.attribute, term_attribute_);
        }
        if (rewrite) {
            for (int c = term_column_; c < column; ++c) out += shown_.at(row, c).bytes[0];
        } else if (gap == 1) {
            out += "\x1b[C";
        } else {
            csi(out, gap, 'C');
        }
    } else {
        csi(out, row, 'H', column);
    }
    term_row_ = row;
    term_column_ = column;
}

void Screen::attribute_to(int attribute, std::string& out) {
    if (same_look(attribute, term_attribute_)) return;
    if (attribute == ATTR_CLEARED) {
        int plain = plain_attribute();
        attribute = plain >= 0 ? plain : TS_SCREEN;
        if (same_look(attribute, term_attribute_)) return;
    }
    out += term_strings[attribute];
    term_attribute_ = attribute;
}

// The cells of a row that differ from what the terminal shows: side by side
// in one run, a move only where the next one is not adjacent, the rest of
// the row erased at once where it became blank.
void Screen::diff_row(int row, std::string& out) {
    int columns = wanted_.columns;
    int blank_from = columns + 1;
    while (blank_from > 1 && plain_blank(wanted_.at(row, blank_from - 1))) --blank_from;
    for (int c = 1; c <= columns;) {
        const Cell& w = wanted_.at(row, c);
        if (w.size == 0) {
            ++c;
            continue;
        }
        int width = w.wide ? 2 : 1;
        bool same = same_cell(w, shown_.at(row, c)) && (width == 1 || same_cell(wanted_.at(row, c + 1), shown_.at(row, c + 1)));
        if (same || w.attribute == ATTR_UNKNOWN) {
            c += width;
            continue;
        }
        if (c >= blank_from) {
            bool dirty = false;
            for (int k = c; k <= columns && !dirty; ++k) dirty = !plain_blank(shown_.at(row, k));
            int plain = plain_attribute();
            if (dirty && plain >= 0) {
                cursor_to(row, c, out);
                attribute_to(plain, out);
                out += "\x1b[K";
                for (int k = c; k <= columns; ++k) shown_.at(row, k) = blank(ATTR_CLEARED);
                return;
            }
        }
        cursor_to(row, c, out);
        attribute_to(w.attribute, out);
        out.append(w.bytes, w.size);
        for (int k = 0; k < width; ++k) shown_.at(row, c + k) = wanted_.at(row, c + k);
        term_column_ += width;
        // Past the last column the terminal's cursor waits to wrap: the next
        // write moves it first.
        if (columns_ > 0 && term_column_ > columns_) term_row_ = term_column_ = 0;
        c += width;
    }
}

bool Screen::flush() {
    if (gone_) {
        pending_.clear();
        return true;
    }
    if (terminal_) {
        int rows = 0, columns = 0;
        if (!terminal_window_size(rows, columns)) rows = columns = 0;
        if (rows != rows_ || columns != columns_) {
            // Nothing of a frame drawn for the old size goes out.
            if (paint_from_ != std::string::npos) pending_.resize(paint_from_);
            paint_from_ = std::string::npos;
            set_window(rows, columns);
            emit(pending_);
            pending_.clear();
            bell_ = false;
            painted_ = false;
            return false;
        }
    }
    std::string cells;
    int touched = 0;
    for (int r = 1; r <= wanted_.rows; ++r) {
        std::size_t before = cells.size();
        diff_row(r, cells);
        if (cells.size() != before) ++touched;
    }
    std::string out;
    bool several = painted_ || touched > 1;
    if (synchronized_ && several) out += "\x1b[?2026h";
    out += pending_;
    if (bell_) out += '\a';
    if (!cells.empty()) {
        if (term_cursor_) out += term_strings[TS_CURSOR_OFF];
        term_cursor_ = false;
        out += cells;
        if (!same_look(term_attribute_, pen_attribute_)) {
            out += term_strings[pen_attribute_];
            term_attribute_ = pen_attribute_;
        }
    }
    bool inside = pen_row_ >= 1 && pen_column_ >= 1 && (rows_ <= 0 || pen_row_ <= rows_) &&
                  (columns_ <= 0 || pen_column_ <= columns_);
    if (inside && placed_) cursor_to(pen_row_, pen_column_, out);
    if (cursor_wanted_ != term_cursor_) {
        out += term_strings[cursor_wanted_ ? TS_CURSOR_ON : TS_CURSOR_OFF];
        term_cursor_ = cursor_wanted_;
    }
    if (synchronized_ && several) out += "\x1b[?2026l";
    pending_.clear();
    paint_from_ = std::string::npos;
    bell_ = false;
    painted_ = false;
    emit(out);
    return true;
}

// To the terminal in one write. A terminal that is gone (the write fails
// with EIO) ends the program through its exit handlers; nothing is written
// to it after that.
void Screen::emit(const std::string& bytes) {
    last_flush_ = bytes.size();
    if (!terminal_ && !sink_) {
        written_ += bytes;
        return;
    }
    if (bytes.empty()) return;
    OutStream& out = terminal_ ? screen_stream() : *sink_;
    out.write(bytes.data(), bytes.size());
    if (out.flush()) return;
    int error = out.error();
    if (error != EIO && error != ENXIO) return;
    gone_ = true;
    exit_program(1);
}

std::string Screen::row_text(int row) const {
    std::string text;
    if (row < 1 || row > wanted_.rows) return text;
    for (int c = 1; c <= wanted_.columns; ++c) {
        const Cell& cell = wanted_.at(row, c);
        if (cell.size == 0) continue;
        if (cell.attribute == ATTR_UNKNOWN) {
            text += ' ';
        } else {
            text.append(cell.bytes, cell.size);
        }
    }
    return text;
}

std::string Screen::row_attributes(int row) const {
    std::string letters;
    if (row < 1 || row > wanted_.rows) return letters;
    for (int c = 1; c <= wanted_.columns; ++c) {
        int a = wanted_.at(row, c).attribute;
        letters += a == TS_REVERSE ? 'r' : a == TS_UNDERLINE ? 'u' : a == ATTR_UNKNOWN ? '.' : ' ';
    }
    return letters;
}

const Cell& Screen::cell(int row, int column) const {
    static const Cell none;
    if (row < 1 || column < 1 || row > wanted_.rows || column > wanted_.columns) return none;
    return wanted_.at(row, column);
}

std::string Screen::take_written() {
    std::string taken;
    taken.swap(written_);
    return taken;
}

void Screen::reset() {
    bool terminal = terminal_;
    wanted_ = Frame();
    shown_ = Frame();
    rows_ = columns_ = -1;
    set_window(0, 0);
    pen_row_ = pen_column_ = 1;
    pen_attribute_ = term_attribute_ = TS_END;
    cursor_wanted_ = term_cursor_ = true;
    placed_ = false;
    term_row_ = term_column_ = 0;
    painting_ = false;
    paint_from_ = std::string::npos;
    pending_.clear();
    bell_ = false;
    messages_ = 0;
    screen_saved_ = paste_marked_ = synchronized_ = gone_ = painted_ = false;
    message_held_ = in_message_ = window_rows_ = false;
    view_top_ = 1;
    view_height_ = 0;
    written_.clear();
    sink_ = nullptr;
    last_flush_ = 0;
    terminal_ = terminal;
}

Screen& terminal_screen() {
    static Screen screen;
    screen.terminal_ = true;
    return screen;
}

namespace {
void terminal_screen_reset() { terminal_screen().reset(); }
const StateReset state_reset{"terminal screen", ResetStage::text, terminal_screen_reset};
}  // namespace
