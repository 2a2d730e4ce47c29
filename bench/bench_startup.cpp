// Start-up of the whole program under a pseudo-terminal: the time from the
// start of the process to the first painted form, and to its exit after ESC,
// for a typical form. Prints the medians over many runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// The end-to-end harness, compiled into this program.
#include "tests/e2e/harness.cpp"

#include "platform/key_decoder.h"

namespace {

// A form like the copy form of the examples: history, choices, a number,
// a template, an output block and a history file read back at the start.
const char* const FORM =
    "-I? bench.his\n"
    "-H bench.his\n"
    "-s 1 -m 20\n"
    "format\n"
    " Copy a file                                             run >0>>\n"
    " ---------------------------------------------------------------\n"
    "   To directory  >1>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n"
    "   How           >2>>>>>>>>>>>>>>>>>>>>>>>>>\n"
    "   Permissions   >3>>\n"
    "   Date          >4>>>>>>>>\n"
    " ---------------------------------------------------------------\n"
    "   Return run    ^Q run and leave    ESC leave   (end of form)\n"
    ".\n"
    ">1 '.' '/tmp' '/srv/backup' '/home/user/documents'\n"
    ">2s 1 ' plain ' '' ' keep times ' '-p' ' with backup ' '-b'\n"
    ">3n [^.+-] 644\n"
    ">4t [0-9] >>>>->>->> '20\\y-\\m-\\d'\n"
    "output\n"
    "install -m >3 >2 %1 >1\n"
    ".\n";

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 50;
    e2e::TempDir dir;
    dir.write("cp.zvl", FORM);
    e2e::RunOptions o;
    o.args = {"cp", "a.txt"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};

    std::vector<double> painted, after_esc, total;
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        e2e::Session s(o);
        // The last screen line is written last of the screen text, and the
        // field values right after it in the same frame.
        if (!s.wait_for_err("(end of form)")) {
            ++failures;
            continue;
        }
        painted.push_back(ms_since(start));
        auto esc = std::chrono::steady_clock::now();
        s.type("\x1b", 0);
        e2e::RunResult r = s.finish();
        after_esc.push_back(ms_since(esc));
        total.push_back(ms_since(start));
        if (r.status != 255 || r.timed_out) ++failures;
    }
    std::printf("zarvel start-up over %d runs (median):\n", runs);
    std::printf("  start to first painted form   %7.2f ms\n", median(painted));
    std::printf("  ESC to exit                   %7.2f ms  (includes the %d ms escape delay)\n",
                median(after_esc), ESCAPE_DELAY_MS);
    std::printf("  start to exit                 %7.2f ms\n", median(total));
    if (failures) std::printf("  %d runs failed\n", failures);
    return failures ? 1 : 0;
}
