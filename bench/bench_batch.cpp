// A form filled in without a person beside one started for a person: a
// form of 100 named fields, each with a check, given an answer for every
// field. --batch (no terminal: standard input, output and error pipes)
// from the start of the process to its exit, beside an interactive start
// under a pseudo-terminal from the start to the first painted form and to
// the exit after ESC; the medians of the times and of the peak resident
// memory over many runs, beside the memory of a run that only prints the
// version (the floor of the program itself).
//
//     bench_batch [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// The end-to-end harness, compiled into this program.
#include "tests/e2e/harness.cpp"

namespace {

constexpr int FIELDS = 100;

// Five columns of 20 fields (the form fits the pseudo-terminal's 80x24);
// every field has a name, a check (a regular expression, or required) and
// a history; one output line uses them all.
std::string form_text(bool patterns) {
    std::string s = "-H bench.his\nformat\n";
    for (int row = 0; row < FIELDS / 5; ++row) {
        s += " ";
        for (int col = 0; col < 5; ++col) {
            int n = row * 5 + col + 1;
            std::string mark = ">";
            mark += std::to_string(n);
            mark.append(10 - mark.size(), '>');
            s += mark;
            s += "    ";
        }
        s += "\n";
    }
    s += " (end of form)\n.\n";
    for (int n = 1; n <= FIELDS; ++n) {
        std::string f = ">";
        f += std::to_string(n);
        s += f;
        s += " 'default' 'older' 'oldest'\n";
        s += f;
        s += ":name field-";
        s += std::to_string(n);
        s += "\n";
        s += f;
        s += patterns ? ":match '[a-z0-9 -]+' 'letters and digits'\n" : ":required\n";
    }
    s += "output\necho";
    for (int n = 1; n <= FIELDS; ++n) {
        s += " >'";
        s += std::to_string(n);
    }
    s += "\n.\n";
    return s;
}

std::string answers_text() {
    std::string s = "# an answer for every field\n";
    for (int n = 1; n <= FIELDS; ++n) {
        s += "field-";
        s += std::to_string(n);
        s += "='value ";
        s += std::to_string(n);
        s += "'\n";
    }
    return s;
}

double ms_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

template <class T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? T{} : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::atoi(argv[1]) : 50;
    e2e::TempDir dir;
    dir.write("wide.zvl", form_text(true));
    dir.write("plain.zvl", form_text(false));
    dir.write("answers", answers_text());

    e2e::RunOptions batch;
    batch.args = {"--batch", "--answers", "answers", "wide"};
    batch.cwd = dir.path();
    batch.env = {{"ZARVELPATH", dir.path()}};
    batch.pipe_stdin = true;
    batch.no_terminal = true;
    batch.pipe_stderr = true;

    e2e::RunOptions plain = batch;
    plain.args.back() = "plain";

    // The floor: the program that only prints its version.
    e2e::RunOptions floor = batch;
    floor.args = {"--version"};

    e2e::RunOptions person = batch;
    person.args = {"wide"};
    person.pipe_stdin = person.no_terminal = person.pipe_stderr = false;

    std::vector<double> batch_ms, plain_ms, painted_ms, person_ms;
    std::vector<long> batch_rss, plain_rss, person_rss, floor_rss;
    int failures = 0;
    // Interleaved, so that the machine's load falls on both alike.
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        e2e::RunResult b = e2e::run(batch);
        batch_ms.push_back(ms_since(start));
        batch_rss.push_back(b.max_rss_kb);
        if (b.status != 0 || b.out.size() < 1000) ++failures;

        floor_rss.push_back(e2e::run(floor).max_rss_kb);

        start = std::chrono::steady_clock::now();
        e2e::RunResult q = e2e::run(plain);
        plain_ms.push_back(ms_since(start));
        plain_rss.push_back(q.max_rss_kb);
        if (q.status != 0) ++failures;

        start = std::chrono::steady_clock::now();
        e2e::Session s(person);
        if (!s.wait_for_err("(end of form)")) {
            ++failures;
            continue;
        }
        painted_ms.push_back(ms_since(start));
        s.type("\x1b", 0);
        e2e::RunResult p = s.finish();
        person_ms.push_back(ms_since(start));
        person_rss.push_back(p.max_rss_kb);
        if (p.status != 255) ++failures;
    }
    std::printf("a form of %d fields with an answer for each, %d runs (median):\n", FIELDS, runs);
    std::printf("  --batch --answers, start to exit       %7.2f ms   peak RSS %6ld KiB\n", median(batch_ms),
                median(batch_rss));
    std::printf("    the same with required for match     %7.2f ms   peak RSS %6ld KiB\n", median(plain_ms),
                median(plain_rss));
    std::printf("  for a person, start to first paint     %7.2f ms\n", median(painted_ms));
    std::printf("  for a person, start to exit after ESC  %7.2f ms   peak RSS %6ld KiB\n", median(person_ms),
                median(person_rss));
    std::printf("  the floor: --version                              peak RSS %6ld KiB\n", median(floor_rss));
    if (failures) std::printf("  %d runs failed\n", failures);
    return failures ? 1 : 0;
}
