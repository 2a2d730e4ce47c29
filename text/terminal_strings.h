// The eight settable terminal strings and the screen operations.
//
// Every escape sequence the program writes, in one place:
//   TS_END        "\e[m"     once when the form loop ends
//   TS_SCREEN     "\e[m"     before the screen text
//   TS_FIELD      "\e[m"     before field values, after highlighted text
//   TS_REVERSE    "\e[7m"    highlight of a choice or an edited number
//   TS_UNDERLINE  "\e[4m"    the same for fields with the underline flag
//   TS_CURSOR_ON  ""         show the cursor (set by the terminal type)
//   TS_CURSOR_OFF ""         hide the cursor
//   TS_CLEAR      "\e[2J"    clear the screen
//   "\e[%d;%dH"  cursor placement; "\e[%dC" cursor right
//   "\e[%d;1H\e[1J\e[K\e[1;1H"  partial clear with screen save
//   "\e[s" "\e[?1049h" / "\e[?1049l" "\e[u"  screen save and restore
#pragma once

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

constexpr int TERM_STRING_MAX = 12;
extern char term_strings[TS_COUNT][TERM_STRING_MAX + 1];

void reset_terminal_strings();
// Writes terminal string n to the screen stream, exactly as stored.
void term_send(int n);
void term_clear();
void term_save_screen();
void term_restore_screen();
// Whether the screen was saved and not restored since.
bool term_screen_saved();
