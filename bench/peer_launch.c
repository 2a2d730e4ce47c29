/* Starts one program of the side-by-side benchmark and reports on it.
 *     peer_launch FD PROGRAM [ARGS...]
 * runs PROGRAM on this process's terminal and, once it ended, writes to
 * descriptor FD one line: the monotonic clock in nanoseconds just before
 * it started and just after it ended, its wait status and its peak RSS in
 * KiB. A small parent, so that the peak RSS is the program's own and not
 * that of whatever started the benchmark. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    int report = atoi(argv[1]);
    long long start = now_ns();
    pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        close(report);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    /* Only the program holds the terminal open, so that it closes when the
     * program ends. */
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) < 0) return 2;
    long long end = now_ns();
    dprintf(report, "%lld %lld %d %ld\n", start, end, status, usage.ru_maxrss);
    return 0;
}
