#include <csignal>

#include "driver/startup.h"
#include "platform/locale_codec.h"
#include "platform/signals.h"
#include "platform/standard_descriptors.h"
#include "platform/streams.h"

int main(int argc, char** argv) {
    // Before anything opens a file: a closed standard stream gets a stand-in,
    // and a closed standard output still fails as it would have.
    if (open_closed_standard_descriptors() & 2u) std_output().mark_closed();
    // The locale says the encoding outside; inside everything is Shift-JIS.
    codec_init_from_locale();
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
