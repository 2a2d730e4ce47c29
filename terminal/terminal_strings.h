// The terminal-output module: the eight settable terminal strings and every
// other escape sequence the program writes, each sent by a named operation
// through the screen writer (the console writer for quick screen lines).
// Nothing outside this module writes an escape sequence itself.
//
// The sequences (\e is the escape byte 0x1B):
//   TS_END        "\e[m"     once when the form loop ends
//   TS_SCREEN     "\e[m"     before the screen text
//   TS_FIELD      "\e[m"     before field values, after highlighted text
//   TS_REVERSE    "\e[7m"    highlight of a choice or an edited number
//   TS_UNDERLINE  "\e[4m"    the same for fields with the underline flag
//   TS_CURSOR_ON  ""         show the cursor (set by the terminal type)
//   TS_CURSOR_OFF ""         hide the cursor
//   TS_CLEAR      "\e[2J"    clear the screen
//   "\e[>5l" "\e[>5h"        cursor show and hide of the PC98 and J3 types
//   "\e[0v" "\e[1v"          cursor show and hide of the FM and OA types
//   "\e[H"                   after a clear string that ends with "\e[2J"
//   "\e[%d;%dH"              term_move: cursor to a row and column
//   "\e[%dC"                 term_right: cursor right by some columns
//   "\e[K"                   term_message_row: erase the row from the cursor
//   "\a"                     term_bell: the bell (a completion found nothing)
//   "\e[%d;1H\e[1J\e[K\e[1;1H"  term_clear of the form's lines only
//   "\e[s" "\e[?1049h"       term_save_screen
//   "\e[?1049l" "\e[u"       term_restore_screen
//   "\e[?2004h" "\e[?2004l"  term_paste_mode: bracketed paste on and off
//   "\e0" "\e1"              term_form_mode: the console's form and command modes
#pragma once

#include <cstdint>

enum {
    TS_END = 0,
    TS_SCREEN = 1,
    TS_FIELD = 2,
    TS_REVERSE = 3,
    TS_UNDERLINE = 4,
    TS_CURSOR_ON = 5,
    TS_CURSOR_OFF = 6,
    TS_CLEAR = 7,
    TS_COUNT = 8,
};

enum : uint16_t {  // terminal type flags
    TERM_PC98 = 1,
    TERM_J3 = 2,
    TERM_FMOA = 4,
};

constexpr int TERM_STRING_MAX = 12;
extern char term_strings[TS_COUNT][TERM_STRING_MAX + 1];

// Every string back to its default; the screen counts as not saved and
// bracketed paste as off.
void reset_terminal_strings();
// Sets the two cursor strings of a terminal type (one TERM_ flag).
void term_use_type_strings(uint16_t type);

// Writes terminal string n to the screen writer, exactly as stored.
void term_send(int n);
// Cursor to a row and column (both from 1).
void term_move(int row, int column);
// Screen text at the cursor: what lies beyond the window's last column or
// below its last row is not written (escape sequences in the text take no
// column; a double-byte character is never cut in two).
void term_text(const char* text);
// Cursor to where byte `offset` of a text painted from `column` is drawn:
// a character the terminal draws narrower than its columns in the form
// leaves its blanks for the end of the run, so the cursor goes by the
// columns drawn.
void term_move_into(int row, int column, const char* text, int offset);
// A screen line from its first column (as term_move and term_text), cut at
// `stops` (ascending columns where fields begin): when the part before a
// stop is drawn narrower than its columns in the form, its run of text ends
// there and the cursor goes to the stop, so that what follows keeps the
// column the form gives it. Through the console writer when `console`.
void term_screen_line(int row, const char* text, const int* stops, int count, bool console);
// The text padded with blanks to `width` bytes, after it (left) or before
// it, as term_text; a longer text is written whole (as "%-*s" and "%*s").
void term_padded(const char* text, int width, bool left);
// A number right-aligned in `width` columns (as "%*d").
void term_number(int value, int width);
// Takes the window's size from the terminal (no limit when it has none).
void term_update_window();
// Tests: the window's size; 0 for no limit.
void term_set_window(int rows, int columns);
int term_window_rows();
int term_window_columns();
// The message row, the window's last: the row erased, then the text, cut at
// the window's edge. Nothing without a window size.
void term_message_row(const char* text);
// Rings the terminal's bell.
void term_bell();
// Cursor right by n columns; nothing for n <= 0 ("\e[0C" would move one).
void term_right(int n);
// Clears the screen for a painting: with form_lines_only, only lines 1 to
// `lines` are erased, so that the lines below keep what earlier programs
// wrote; else TS_CLEAR is sent.
void term_clear(bool form_lines_only, int lines);
void term_save_screen();
void term_restore_screen();
// Whether the screen was saved and not restored since.
bool term_screen_saved();
// Bracketed paste on or off: while on, the terminal sends pasted text
// between "\e[200~" and "\e[201~" (terminals without the mode ignore it).
void term_paste_mode(bool on);
// Whether bracketed paste was turned on and not off since.
bool term_paste_mode_on();
// The console's mode switch: ESC 0 while the form is shown, ESC 1 while
// commands run.
void term_form_mode(bool form);
