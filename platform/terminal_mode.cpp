#include "platform/terminal_mode.h"

#include "platform/state_reset.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct termios saved_mode;
bool mode_saved = false;

// Applies a mode, retrying an interrupted call; other errors are ignored
// (the terminal may already be gone at exit).
void set_mode(const struct termios& mode) {
    while (tcsetattr(0, TCSANOW, &mode) != 0 && errno == EINTR) {
    }
}

// Every key arrives as its byte at once: no echo, no line editing, no
// signals from keys, no flow control, no CR/LF translation, no literal-next
// or discard handling, no stripping of the eighth bit.
void switch_to_raw() {
    struct termios raw = saved_mode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR |
                                          ISTRIP | BRKINT);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    set_mode(raw);
}

// Saves the mode once: a later switch keeps the mode the program found.
bool save_mode() {
    if (isatty(0) != 1) return false;
    if (!mode_saved && tcgetattr(0, &saved_mode) != 0) return false;
    mode_saved = true;
    return true;
}

}  // namespace

bool terminal_save_and_raw() {
    if (!save_mode()) return false;
    switch_to_raw();
    return true;
}

bool terminal_save_and_quiet() {
    if (!save_mode()) return false;
    struct termios quiet = saved_mode;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    set_mode(quiet);
    return true;
}

void terminal_restore() {
    if (mode_saved) set_mode(saved_mode);
}

void terminal_raw_again() {
    if (mode_saved) switch_to_raw();
}

void terminal_mode_reset() { mode_saved = false; }
bool terminal_window_size(int& rows, int& columns) {
    for (int fd : {2, 0}) {
        winsize size{};
        if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
            rows = size.ws_row;
            columns = size.ws_col;
            return true;
        }
    }
    return false;
}

static const StateReset state_reset{"terminal mode", ResetStage::platform, terminal_mode_reset};
