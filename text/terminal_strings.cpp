#include "text/terminal_strings.h"

#include <cstdio>
#include <cstring>

#include "platform/state_reset.h"
#include "platform/streams.h"

namespace {

const char* const TERM_DEFAULTS[TS_COUNT] = {
    "\x1b[m",   // TS_END
    "\x1b[m",   // TS_SCREEN
    "\x1b[m",   // TS_FIELD
    "\x1b[7m",  // TS_REVERSE
    "\x1b[4m",  // TS_UNDERLINE
    "",         // TS_CURSOR_ON: set by the terminal type
    "",         // TS_CURSOR_OFF: set by the terminal type
    "\x1b[2J",  // TS_CLEAR
};

struct TypeStrings {
    uint16_t type;
    const char* cursor_on;
    const char* cursor_off;
};

const TypeStrings TYPE_STRINGS[] = {
    {TERM_PC98, "\x1b[>5l", "\x1b[>5h"},
    {TERM_J3, "\x1b[>5l", "\x1b[>5h"},
    {TERM_FMOA, "\x1b[0v", "\x1b[1v"},
};

bool screen_saved = false;  // the user's screen is put away behind the form

void set_string(int n, const char* text) {
    std::memset(term_strings[n], 0, TERM_STRING_MAX + 1);
    std::strncpy(term_strings[n], text, TERM_STRING_MAX);
}

}  // namespace

char term_strings[TS_COUNT][TERM_STRING_MAX + 1];

namespace {
// The table holds its defaults from program start.
[[maybe_unused]] const bool defaults_loaded = (reset_terminal_strings(), true);
}  // namespace

void reset_terminal_strings() {
    for (int n = 0; n < TS_COUNT; ++n) set_string(n, TERM_DEFAULTS[n]);
    screen_saved = false;
}
static const StateReset state_reset{"terminal strings", ResetStage::text, reset_terminal_strings};

void term_use_type_strings(uint16_t type) {
    for (const TypeStrings& t : TYPE_STRINGS) {
        if (t.type != type) continue;
        set_string(TS_CURSOR_ON, t.cursor_on);
        set_string(TS_CURSOR_OFF, t.cursor_off);
        return;
    }
}

void term_send(int n) {
    if (n < 0 || n >= TS_COUNT) return;
    screen_stream().puts(term_strings[n]);
}

void term_move(int row, int column) { screen_stream().printf("\x1b[%d;%dH", row, column); }

void term_right(int n) {
    if (n > 0) screen_stream().printf("\x1b[%dC", n);
}

void term_console_line(int row, const char* text) {
    char place[32];
    std::snprintf(place, sizeof place, "\x1b[%d;1H", row);
    console_write(place);
    console_write(text);
}

void term_clear(bool form_lines_only, int lines) {
    if (form_lines_only) {
        screen_stream().printf("\x1b[%d;1H\x1b[1J\x1b[K\x1b[1;1H", lines);
    } else {
        term_send(TS_CLEAR);
    }
}

// There is no text screen memory to copy: the terminal's alternate screen
// keeps the user's screen while the form is shown.
void term_save_screen() {
    screen_stream().puts("\x1b[s");
    screen_stream().puts("\x1b[?1049h");
    screen_saved = true;
}

void term_restore_screen() {
    screen_stream().puts("\x1b[?1049l");
    screen_stream().puts("\x1b[u");
    screen_saved = false;
}

bool term_screen_saved() { return screen_saved; }

void term_form_mode(bool form) {
    const char seq[2] = {'\x1b', form ? '0' : '1'};
    screen_stream().write(seq, 2);
}
