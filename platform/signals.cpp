#include "platform/signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/program_exit.h"
#include "platform/state_reset.h"

namespace {

volatile std::sig_atomic_t pending_signal = 0;
volatile std::sig_atomic_t pending_resize = 0;
bool checks_off = false;
// A pipe that the handler writes a byte into, so that a key reader waiting
// in poll wakes up even when the signal came just before the wait began.
int wakeup_pipe[2] = {-1, -1};

void wake_up() {
    if (wakeup_pipe[1] >= 0) {
        int saved = errno;
        char byte = 1;
        ssize_t ignored = ::write(wakeup_pipe[1], &byte, 1);
        (void)ignored;
        errno = saved;
    }
}

// Only notes the first terminating signal; the key reader and the command
// runner see their call interrupted (or the wake-up pipe readable) and act
// on it outside the handler.
extern "C" void note_termination(int sig) {
    if (pending_signal == 0) pending_signal = sig;
    wake_up();
}

extern "C" void note_window_change(int) { note_resize(); }

void set_disposition(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read must return EINTR
    sigaction(sig, &action, nullptr);
}

}  // namespace

void signals_install() {
    if (wakeup_pipe[0] < 0 && ::pipe2(wakeup_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakeup_pipe[0] = wakeup_pipe[1] = -1;
    }
    set_disposition(SIGTERM, note_termination);
    set_disposition(SIGHUP, note_termination);
    // Until the form takes Ctrl-C as a key, an interrupt ends the program
    // (a script read that never ends, say) through the exit handlers.
    set_disposition(SIGINT, note_termination);
    // A change of the window's size reaches the key reader as KEY_RESIZE.
    set_disposition(SIGWINCH, note_window_change);
    // A closed standard output must not end the program past its exit
    // handlers: the write fails instead.
    set_disposition(SIGPIPE, SIG_IGN);
    // Nor may a file grown past the size limit: the write fails instead.
    set_disposition(SIGXFSZ, SIG_IGN);
}

void signals_ignore_interrupt() { set_disposition(SIGINT, SIG_IGN); }

int pending_termination() { return pending_signal; }

int wakeup_fd() { return wakeup_pipe[0]; }

// The flag is taken after the pipe is emptied: a resize noted in between
// leaves its byte in the pipe, which at worst wakes the reader once more.
bool drain_wakeup() {
    char drain[64];
    while (wakeup_pipe[0] >= 0 && ::read(wakeup_pipe[0], drain, sizeof drain) > 0) {
    }
    bool resized = pending_resize != 0;
    pending_resize = 0;
    return resized;
}

void note_resize() {
    pending_resize = 1;
    wake_up();
}

void check_termination() {
    if (pending_signal != 0 && !checks_off) exit_program(128 + pending_signal);
}

void termination_checks_off() { checks_off = true; }

void signals_reset() {
    set_disposition(SIGTERM, SIG_DFL);
    set_disposition(SIGHUP, SIG_DFL);
    set_disposition(SIGINT, SIG_DFL);
    set_disposition(SIGPIPE, SIG_DFL);
    set_disposition(SIGWINCH, SIG_DFL);
    set_disposition(SIGXFSZ, SIG_DFL);
    pending_signal = 0;
    checks_off = false;
    drain_wakeup();
}
static const StateReset state_reset{"signals", ResetStage::platform, signals_reset};
