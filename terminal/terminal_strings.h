// The eight settable terminal strings, with their defaults and the
// cursor strings of the terminal types. The screen (screen.h) sends them;
// its header lists every other sequence the program writes.
//
// The strings (\e is the escape byte 0x1B):
//   TS_END        "\e[m"     once when the form loop ends
//   TS_SCREEN     "\e[m"     the screen text
//   TS_FIELD      "\e[m"     field values, after highlighted text
//   TS_REVERSE    "\e[7m"    highlight of a choice or an edited number
//   TS_UNDERLINE  "\e[4m"    the same for fields with the underline flag
//   TS_CURSOR_ON  ""         show the cursor (set by the terminal type)
//   TS_CURSOR_OFF ""         hide the cursor
//   TS_CLEAR      "\e[2J"    clear the screen
//   "\e[>5l" "\e[>5h"        cursor show and hide of the PC98 and J3 types
//   "\e[0v" "\e[1v"          cursor show and hide of the FM and OA types
#pragma once

#include <cstdint>

#include "terminal/terminal_types.h"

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

// Every string back to its default.
void reset_terminal_strings();
// Sets the two cursor strings of a terminal type (one TERM_ flag).
void term_use_type_strings(uint16_t type);
