#include <csignal>

#include "driver/startup.h"
#include "platform/locale_codec.h"
#include "platform/signals.h"
#include "platform/streams.h"

int main(int argc, char** argv) {
    // The locale says the encoding outside; inside everything is Shift-JIS.
    codec_init_from_locale();
    // The form shows on the terminal even when standard error is redirected.
    screen_to_terminal();
    int status = zarvel_main(argc, argv);
    // Ended by a terminating signal: now that the exit handlers have put
    // everything back, die of that signal so that the parent sees it.
    if (int sig = pending_termination()) {
        std::signal(sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        std::raise(sig);
    }
    return status;
}
