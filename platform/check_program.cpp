/*
 * Starts a program in a process group of its own, reads its two output streams through pipes and
 * turns the way it ended into a CheckRun. The spawning is done by start; run_check_program then
 * closes the pipe ends it has no use for, drains both streams until they end, and polls for the
 * exit. One deadline, set just after the start, covers both the draining and the wait for the
 * exit, and running past it leads to the kill.
 */
#include "platform/check_program.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// An end holds -1 once closed, so close_end can be repeated, and the destructor closes just what
// is still open, on the early returns too.
struct Pipe {
    int fd[2] = {-1, -1};
    bool open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
    void close_end(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        fd[i] = -1;
    }
    ~Pipe() {
        close_end(0);
        close_end(1);
    }
};

pid_t start(const std::vector<std::string>& words, Pipe& in, Pipe& out, Pipe& err, int& error) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipes are opened with O_CLOEXEC, which duplicates do not inherit: the child keeps them
    // as descriptors 0, 1 and 2 and under no other number.
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Ignored signals stay ignored across an exec, and so does the signal mask; without this the
    // child would run with this process's settings.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) sigaddset(&defaults, sig);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    // A group of its own, so that what it starts is killed with it.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    // The error number is the return value here, not errno, so it goes back to the caller through
    // its own parameter.
    error = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error ? -1 : child;
}

}  // namespace

CheckRun run_check_program(const std::vector<std::string>& words, int timeout_ms) {
    if (words.empty()) return {CheckRun::NOT_STARTED, ENOENT, ""};
    Pipe in, out, err;
    if (!in.open() || !out.open() || !err.open()) return {CheckRun::NOT_STARTED, errno, ""};
    int error = 0;
    pid_t child = start(words, in, out, err, error);
    in.close_end(0);
    in.close_end(1);  // nothing to read: its standard input ends at once
    // As long as this process held a write end itself, the reads below would never meet the end of
    // that stream.
    out.close_end(1);
    err.close_end(1);
    if (child < 0) return {CheckRun::NOT_STARTED, error, ""};

    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string text;          // of its standard error, up to the first line end
    bool line_done = false;
    bool timed_out = false;
    while (out.fd[0] >= 0 || err.fd[0] >= 0) {
        long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) {
            timed_out = true;
            break;
        }
        // poll passes over a negative descriptor and sets its revents to 0, so a stream already
        // closed drops out while index 1 stays standard error.
        pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
        int r = ::poll(fds, 2, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[512];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                (i == 0 ? out : err).close_end(0);
                continue;
            }
            // Only the first line is kept, and only so much of it.
            if (i == 1 && !line_done) {
                // What comes after the line end or past 1024 bytes is dropped but has still been
                // read: a full pipe would block the program.
                for (ssize_t k = 0; k < n && !line_done; ++k) {
                    if (buffer[k] == '\n') {
                        line_done = true;
                    } else if (text.size() < 1024) {
                        text += buffer[k];
                    }
                }
            }
        }
    }
    int status = 0;
    if (!timed_out) {
        // Its streams are closed; it may still run a moment.
        for (;;) {
            pid_t done = ::waitpid(child, &status, WNOHANG);
            if (done == child) break;
            if (done < 0 && errno != EINTR) break;
            if (clock::now() >= deadline) {
                timed_out = true;
                break;
            }
            ::usleep(2000);
        }
    }
    if (timed_out) {
        ::kill(-child, SIGKILL);
        ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        // The number is the limit in whole seconds, so 2500 ms gives 2; the text may be a line cut
        // short.
        return {CheckRun::TIMED_OUT, timeout_ms / 1000, text};
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (WIFSIGNALED(status)) return {CheckRun::SIGNALED, WTERMSIG(status), text};
    return {CheckRun::EXITED, WIFEXITED(status) ? WEXITSTATUS(status) : 0, text};
}
