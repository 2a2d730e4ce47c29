#include "platform/shell.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <csignal>
#include <string>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/locale_codec.h"
#include "platform/signals.h"
#include "platform/state_reset.h"
#include "platform/streams.h"
#include "platform/terminal_mode.h"

extern char** environ;

namespace {

constexpr const char* DEFAULT_SHELL = "/bin/sh";
std::string shell = DEFAULT_SHELL;
int error_descriptor = -1;  // the commands' standard error; -1: the program's

// Starts the shell with -c command with default signal dispositions and nothing
// blocked; returns the child's id, or -1 (error set) when it cannot be started.
pid_t start_shell(const char* command, int& error) {
    posix_spawnattr_t attributes;
    if ((error = posix_spawnattr_init(&attributes)) != 0) return -1;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGXFSZ);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    char name[] = "sh";
    char flag[] = "-c";
    char* words[] = {name, flag, const_cast<char*>(command), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (error_descriptor >= 0 && error_descriptor != 2) posix_spawn_file_actions_adddup2(&actions, error_descriptor, 2);
    pid_t child = -1;
    // posix_spawn reports a failed exec as well as a failed fork.
    int failed = posix_spawn(&child, shell.c_str(), &actions, &attributes, words, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    error = failed;
    return failed ? -1 : child;
}

// Waits for the child. A terminating signal that interrupts the wait is
// passed on to the child once, and the wait goes on until it has ended.
bool wait_for(pid_t child, int& status, int& error) {
    bool passed_on = false;
    for (;;) {
        if (int sig = pending_termination(); sig != 0 && !passed_on) {
            kill(child, sig);
            passed_on = true;
        }
        pid_t done = waitpid(child, &status, 0);
        if (done == child) return true;
        if (done < 0 && errno == EINTR) continue;
        error = errno;
        return false;
    }
}

}  // namespace

std::size_t shell_command_limit() {
    long arg_max = sysconf(_SC_ARG_MAX);
    if (arg_max <= 0) arg_max = _POSIX_ARG_MAX;
    // The words "sh", "-c", the shell's path and the pointers of all of
    // them; and the headroom POSIX asks callers of exec to leave.
    std::size_t used = 2048 + shell.size() + 1 + sizeof "sh" + sizeof "-c" + 4 * sizeof(char*);
    for (char** e = environ; *e; ++e) used += std::strlen(*e) + 1 + sizeof(char*);
    // The command and its terminator take what is left.
    std::size_t limit = static_cast<std::size_t>(arg_max) > used + 1 ? static_cast<std::size_t>(arg_max) - used - 1 : 0;
#ifdef __linux__
    // MAX_ARG_STRLEN: one argument and its terminator fit in 32 pages.
    long page = sysconf(_SC_PAGESIZE);
    if (page > 0 && static_cast<std::size_t>(page) * 32 - 1 < limit) limit = static_cast<std::size_t>(page) * 32 - 1;
#endif
    return limit;
}

const char* shell_path() { return shell.c_str(); }
void set_shell_path(const char* path) { shell = path; }
void reset_shell() {
    shell = DEFAULT_SHELL;
    error_descriptor = -1;
}
void set_command_error_descriptor(int fd) { error_descriptor = fd; }

static const StateReset state_reset{"shell", ResetStage::platform, reset_shell};

ShellResult run_shell_command(const char* command) {
    // The command's output follows everything written so far, and it gets
    // the terminal in the mode the user had before the form.
    flush_all_streams();
    terminal_restore();
    int status = 0;
    std::string external = codec_out(command);
    int error = 0;
    pid_t child = start_shell(external.c_str(), error);
    bool ok = child > 0 && wait_for(child, status, error);
    terminal_raw_again();
    check_termination();
    if (!ok) return {ShellResult::NOT_STARTED, error};
    if (WIFSIGNALED(status)) return {ShellResult::SIGNALED, WTERMSIG(status)};
    return {ShellResult::EXITED, WIFEXITED(status) ? WEXITSTATUS(status) : 0};
}
