#include "text/terminal_strings.h"

#include <cstring>

#include "platform/state_reset.h"
#include "platform/streams.h"
#include "script/settings.h"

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

bool partial_clear() {
    return terminal_is_pc98() && (settings.terminal_options & TOPT_SCREEN_SAVE) != 0;
}

}  // namespace

namespace {
bool screen_saved = false;  // the user's screen is put away behind the form
}  // namespace

char term_strings[TS_COUNT][TERM_STRING_MAX + 1] = {
    "\x1b[m", "\x1b[m", "\x1b[m", "\x1b[7m", "\x1b[4m", "", "", "\x1b[2J",
};

void reset_terminal_strings() {
    for (int n = 0; n < TS_COUNT; ++n) {
        std::memset(term_strings[n], 0, TERM_STRING_MAX + 1);
        std::strcpy(term_strings[n], TERM_DEFAULTS[n]);
    }
    screen_saved = false;
}
static const StateReset state_reset{"terminal strings", ResetStage::text, reset_terminal_strings};

void term_send(int n) {
    if (n < 0 || n >= TS_COUNT) return;
    err_stream().puts(term_strings[n]);
}

// With screen save on a PC-98 only the form's lines are erased, so that the
// lines below keep what earlier programs wrote.
void term_clear() {
    if (partial_clear()) {
        err_stream().printf("\x1b[%d;1H\x1b[1J\x1b[K\x1b[1;1H", settings.screen_lines);
    } else {
        term_send(TS_CLEAR);
    }
}

// There is no text screen memory to copy: the terminal's alternate screen
// keeps the user's screen while the form is shown.
void term_save_screen() {
    err_stream().puts("\x1b[s");
    err_stream().puts("\x1b[?1049h");
    screen_saved = true;
}

void term_restore_screen() {
    err_stream().puts("\x1b[?1049l");
    err_stream().puts("\x1b[u");
    screen_saved = false;
}

bool term_screen_saved() { return screen_saved; }
