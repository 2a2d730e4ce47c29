// Start-up of the whole program under a pseudo-terminal: the time from the
// start of the process to the first painted form, and to its exit after ESC,
// for a typical form. Prints the medians over many runs.
//
//     bench_startup [runs] [locale] [ja]
//
// runs the program with LC_ALL set to the locale (default: the C codeset);
// with "ja" the form's screen text is Japanese, in UTF-8.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// The end-to-end harness, compiled into this program.
#include "tests/e2e/harness.cpp"

#include "terminal/key_decoder.h"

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

// The same form with its screen text in Japanese (UTF-8).
const char* const FORM_JA =
    "-I? bench.his\n"
    "-H bench.his\n"
    "-s 1 -m 20\n"
    "format\n"
    " \xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\xAE\xE8\xA4\x87\xE5\x86\x99"
    "                                         \xE5\x9B\x9E >0>>\n"  // ファイルの複写 回
    " \xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80"
    "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80\n"  // ─
    "   \xE8\xA4\x87\xE5\x86\x99\xE5\x85\x88  >1>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n"  // 複写先
    "   \xE6\x96\xB9\xE6\xB3\x95    >2>>>>>>>>>>>>>>>>>>>>>>>>>\n"  // 方法
    "   \xE6\xA8\xA9\xE9\x99\x90    >3>>\n"  // 権限
    "   \xE6\x97\xA5\xE4\xBB\x98    >4>>>>>>>>\n"  // 日付
    "   Return \xE5\xAE\x9F\xE8\xA1\x8C    ESC \xE7\xB5\x82\xE4\xBA\x86   (end of form)\n"  // 実行 終了
    ".\n"
    ">1 '.' '/tmp' '/srv/backup' '/home/user/documents'\n"
    ">2s 1 ' \xE6\x99\xAE\xE9\x80\x9A ' '' ' \xE6\x97\xA5\xE6\x99\x82\xE3\x82\x82 ' '-p'\n"  // 普通 日時も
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
    const char* locale = argc > 2 ? argv[2] : nullptr;
    bool japanese = argc > 3 && std::string(argv[3]) == "ja";
    e2e::TempDir dir;
    dir.write("cp.zvl", japanese ? FORM_JA : FORM);
    e2e::RunOptions o;
    o.args = {"cp", "a.txt"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    if (locale) o.env.emplace_back("LC_ALL", locale);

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
    std::printf("zarvel start-up over %d runs (median), LC_ALL=%s, %s form:\n", runs, locale ? locale : "(C codeset)",
                japanese ? "Japanese" : "ASCII");
    std::printf("  start to first painted form   %7.2f ms\n", median(painted));
    std::printf("  ESC to exit                   %7.2f ms  (includes the %d ms escape delay)\n",
                median(after_esc), ESCAPE_DELAY_MS);
    std::printf("  start to exit                 %7.2f ms\n", median(total));
    if (failures) std::printf("  %d runs failed\n", failures);
    return failures ? 1 : 0;
}
