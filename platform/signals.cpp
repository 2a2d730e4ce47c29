#include "platform/signals.h"

#include <csignal>

#include "errors/error_report.h"

namespace {

volatile std::sig_atomic_t pending_signal = 0;

// Only notes the first terminating signal; the key reader and the command
// runner see their call interrupted and act on it outside the handler.
extern "C" void note_termination(int sig) {
    if (pending_signal == 0) pending_signal = sig;
}

void set_disposition(int sig, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read must return EINTR
    sigaction(sig, &action, nullptr);
}

}  // namespace

void signals_install() {
    set_disposition(SIGTERM, note_termination);
    set_disposition(SIGHUP, note_termination);
    // A closed standard output must not end the program past its exit
    // handlers: the write fails instead.
    set_disposition(SIGPIPE, SIG_IGN);
}

void signals_ignore_interrupt() { set_disposition(SIGINT, SIG_IGN); }

int pending_termination() { return pending_signal; }

void check_termination() {
    if (pending_signal != 0) exit_program(128 + pending_signal);
}

void signals_reset() {
    set_disposition(SIGTERM, SIG_DFL);
    set_disposition(SIGHUP, SIG_DFL);
    set_disposition(SIGINT, SIG_DFL);
    set_disposition(SIGPIPE, SIG_DFL);
    pending_signal = 0;
}
