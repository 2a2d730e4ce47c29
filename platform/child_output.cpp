/*
 * Forks and execs a program, collects what it writes to both output streams through one pipe, and
 * reaps it. A second pipe tells a failed exec from a program that ran. Reading stops at the end of
 * the output, at the bound or at the deadline; the same deadline then limits the wait for the
 * exit, after which the whole process group is killed.
 */
#include "platform/child_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The monotonic clock, so that setting the system time does not move a deadline.
long long now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

ChildOutput run_for_output(const std::vector<std::string>& words, int timeout_ms, std::size_t bound) {
    ChildOutput result;
    if (words.empty()) {
        result.error = EINVAL;
        return result;
    }
    int in[2], out[2], report[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        result.error = errno;
        return result;
    }
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
        result.error = errno;
        close(in[0]);
        close(in[1]);
        return result;
    }
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        result.error = errno;
        for (int fd : {in[0], in[1], out[0], out[1], report[0], report[1]}) close(fd);
        return result;
    }
    if (pid == 0) {
        // Its own process group, so that whatever it starts is killed too.
        setpgid(0, 0);
        // An ignored signal would stay ignored across the exec; with SIGPIPE at its default, a
        // program still writing after the bound was reached is ended by it.
        signal(SIGINT, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        execvp(argv[0], argv.data());
        int e = errno;
        ssize_t ignored = write(report[1], &e, sizeof e);
        (void)ignored;
        _exit(127);
    }
    // Parent and child both set the group, so it exists whichever of them runs first.
    setpgid(pid, pid);
    close(in[0]);
    close(in[1]);  // an empty input, at its end at once
    close(out[1]);
    close(report[1]);
    int e = 0;
    // Waits for the exec: success closes the child's O_CLOEXEC end and the read returns 0, failure
    // delivers the child's errno.
    if (read(report[0], &e, sizeof e) == static_cast<ssize_t>(sizeof e)) {
        result.error = e;
    } else {
        result.started = true;
    }
    close(report[0]);
    long long deadline = now_ms() + timeout_ms;
    char buf[8192];
    for (;;) {
        long long left = deadline - now_ms();
        if (left <= 0) {
            result.timed_out = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        int rc = poll(&p, 1, static_cast<int>(left));
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) continue;
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::size_t take = static_cast<std::size_t>(n);
        // With a bound of 10000 and two full reads, the first adds 8192 bytes and the second 1808.
        if (result.output.size() + take > bound) take = bound - result.output.size();
        result.output.append(buf, take);
        if (result.output.size() >= bound) break;
    }
    close(out[0]);
    // Done reading: whatever is still running is ended.
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && !result.timed_out && now_ms() < deadline) {
        timespec pause{0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    if (ended == 0) {
        result.timed_out = result.timed_out || now_ms() >= deadline;
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // After a failed exec the child's 127 is not reported: status stays -1, as it does after a
    // signal.
    if (result.started && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}
