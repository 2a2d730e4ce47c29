// Endless input under a pseudo-terminal: how long the program takes to end
// by itself on a script of endless zero bytes or random bytes and on a
// string file of one 100 MB line, and its peak memory against twice the
// heap limit; and how soon it ends after SIGTERM while it waits for a
// script that never comes. The goals: within a second, below twice the
// heap, within 100 ms.
//
//     bench_endless_input [heap in KiB]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// The end-to-end harness, compiled into this program.
#include "tests/e2e/harness.cpp"

int main(int argc, char** argv) {
    const long heap_kb = argc > 1 ? std::atol(argv[1]) : 16 * 1024;
    e2e::TempDir dir;
    dir.write("form.zvl", "format\n>1>>>>\n.\n>1\n-S big.txt\n");
    dir.write("big.txt", std::string(100 << 20, 'x'));
    // Devices of its own: the machine's are never pointed at.
    if (mknod(dir.file("zero").c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0 ||
        mknod(dir.file("random").c_str(), S_IFCHR | 0666, makedev(1, 9)) != 0) {
        std::perror("mknod (run as root)");
        return 1;
    }
    struct Case {
        const char* name;
        const char* locale;
        const char* script;
    };
    const std::vector<Case> cases = {
        {"zero bytes", "C", "zero."},           {"zero bytes", "C.UTF-8", "zero."},
        {"random bytes", "C.UTF-8", "random."}, {"one 100 MB line", "C", "form"},
        {"one 100 MB line", "C.UTF-8", "form"},
    };
    int failures = 0;
    std::printf("endless input, ZARVELHEAP=%ldK (goal: within 1000 ms, below %ld KiB)\n", heap_kb, 2 * heap_kb);
    for (const Case& c : cases) {
        e2e::RunOptions o;
        o.args = {c.script};
        o.cwd = dir.path();
        o.env = {{"ZARVELPATH", dir.path()}, {"LC_ALL", c.locale}, {"ZARVELHEAP", std::to_string(heap_kb) + "K"}};
        o.timeout_ms = 5000;
        e2e::RunResult r = e2e::run(o);
        bool met = !r.timed_out && r.ended_after_ms < 1000 && r.max_rss_kb < 2 * heap_kb;
        failures += !met;
        std::printf("  %-16s %-8s status %d  %5ld ms  %7ld KiB%s\n", c.name, c.locale, r.status, r.ended_after_ms,
                    r.max_rss_kb, met ? "" : "  MISSED");
    }
    // SIGTERM while the program waits for a script that never comes.
    if (mkfifo(dir.file("pipe.zvl").c_str(), 0600) == 0) {
        int writer = open(dir.file("pipe.zvl").c_str(), O_RDWR);
        e2e::RunOptions o;
        o.args = {"pipe.zvl"};
        o.cwd = dir.path();
        e2e::Session s(o);
        usleep(200 * 1000);
        long signalled = s.elapsed();
        s.send_signal(SIGTERM);
        e2e::RunResult r = s.finish();
        close(writer);
        long after = r.ended_after_ms - signalled;
        bool met = r.signal == SIGTERM && after < 100;
        failures += !met;
        std::printf("  SIGTERM while reading a script: ended %ld ms after it (goal: within 100 ms)%s\n", after,
                    met ? "" : "  MISSED");
    }
    return failures ? 1 : 0;
}
