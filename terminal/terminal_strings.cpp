#include "terminal/terminal_strings.h"

#include <cstring>

#include "platform/state_reset.h"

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
