// Faults that must lose nothing: a history file that cannot be written
// whole, standard output closed or broken, the terminal going away under
// the form, the bounded heap running out at each allocation in turn, and a
// kill during the save.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e::keys;

using e2e::RunOptions;
using e2e::RunResult;
using e2e::Session;
using e2e::TempDir;

// Two text fields with a history file that the next use reads back.
const std::string FORM =
    "-I? form.his\n"
    "-H form.his\n"
    "-m 900\n"
    "format\n"
    "Run >0> A: >1>>>>>>>>>>>>>>> B: >2>>>>>>>>>>>>>>>\n"
    ".\n"
    ">1\n"
    ">2s 1 'Yes' 'y' 'No' 'n'\n"
    "output\n"
    "echo >1 >2\n"
    ".\n";

std::string counter(int n) { return "\x1b[1;5H  " + std::to_string(n); }

RunOptions in_dir(const TempDir& dir) {
    RunOptions o;
    o.args = {"form"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    return o;
}

// A history of n strings for field 1, as the program writes it.
std::string history_of_size(int n) {
    std::string text = ">1h";
    for (int i = 0; i < n; ++i) text += "\t\"entry number " + std::to_string(i) + "\"\n";
    return text + "\n";
}

// Whether bracketed paste, when the form turned it on, was turned off after.
bool paste_mode_left_off(const std::string& screen) {
    std::size_t on = screen.rfind("\x1b[?2004h");
    std::size_t off = screen.rfind("\x1b[?2004l");
    return on == std::string::npos || (off != std::string::npos && off > on);
}

std::vector<std::string> files_in(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(Faults, HistoryFileTooBigToWriteKeepsTheOldOneAndSaysSo) {
    TempDir dir;
    dir.write("form.zvl", FORM);
    const std::string old = history_of_size(200);
    dir.write("form.his", old);
    RunOptions o = in_dir(dir);
    o.file_size_limit = 1000;  // less than the old histories and the new one
    RunResult r = e2e::run(o, {"fresh", RUN, ESC});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "echo fresh y\n");
    EXPECT_NE(r.err.find("zarvel error: can't write `form.his'\n"), std::string::npos) << r.err;
    EXPECT_TRUE(r.mode_restored);
    EXPECT_EQ(dir.read("form.his"), old);
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"form.his", "form.zvl"}));
}

// Command lines that cannot be delivered end the program as an error, not
// as a success, through the exit handlers.
TEST(Faults, StandardOutputClosedOrBrokenEndsThroughTheHandlers) {
    for (auto kind : {RunOptions::Stdout::Closed, RunOptions::Stdout::BrokenPipe}) {
        SCOPED_TRACE(kind == RunOptions::Stdout::Closed ? "closed" : "broken pipe");
        TempDir dir;
        dir.write("form.zvl", FORM);
        RunOptions o = in_dir(dir);
        o.stdout_kind = kind;
        RunResult r = e2e::run(o, {"one", RUN, "two", RUN, ESC});
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("zarvel error: can't write `standard output'\n"), std::string::npos) << r.err;
        EXPECT_TRUE(r.mode_restored);
        // The value of the run was recorded and saved, and nothing else was
        // written into the history.
        EXPECT_EQ(dir.read("form.his"), ">1h\t\"one\"\n\n");
        EXPECT_EQ(files_in(dir), (std::vector<std::string>{"form.his", "form.zvl"}));
    }
}

TEST(Faults, OutputFileThatCannotBeWrittenEndsTheProgram) {
    TempDir dir;
    dir.write("form.zvl", "-f out.txt\n" + FORM);
    RunOptions o = in_dir(dir);
    o.file_size_limit = 8;  // less than one command line
    RunResult r = e2e::run(o, {"a value too long", RUN, ESC});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("zarvel error: can't write `out.txt'\n"), std::string::npos) << r.err;
    EXPECT_TRUE(r.mode_restored);
    EXPECT_TRUE(paste_mode_left_off(r.err));
}

TEST(Faults, TerminalGoneWhileTheFormIsShownSavesAndEnds) {
    TempDir dir;
    dir.write("form.zvl", FORM);
    RunOptions o = in_dir(dir);
    o.timeout_ms = 5000;
    Session s(o);
    ASSERT_TRUE(s.wait_for_err(counter(1)));
    s.type("kept");
    s.type(RUN);
    ASSERT_TRUE(s.wait_for_err(counter(2)));
    s.type("half");  // typed, never run
    s.hang_up();
    RunResult r = s.finish();
    EXPECT_FALSE(r.timed_out) << "still running after the terminal went away";
    EXPECT_TRUE(r.signal == SIGHUP || r.status >= 0);
    EXPECT_EQ(dir.read("form.his"), ">1h\t\"kept\"\n\n");
}

TEST(Faults, KillDuringSaveNeverLeavesAShorterHistory) {
    // The save writes a temporary file and renames it over the old one, so
    // a kill at any moment leaves the old file or the new one, whole.
    TempDir dir;
    dir.write("form.zvl", FORM);
    const std::string old = history_of_size(800);
    for (int delay_us : {0, 200, 500, 1000, 2000, 4000}) {
        SCOPED_TRACE(delay_us);
        dir.write("form.his", old);
        Session s(in_dir(dir));
        ASSERT_TRUE(s.wait_for_err(counter(1)));
        s.type("newest");
        s.type(RUN_EXIT, 0);
        usleep(static_cast<useconds_t>(delay_us));
        s.send_signal(SIGKILL);
        s.finish();
        std::string now = dir.read("form.his");
        EXPECT_TRUE(now == old || now == history_of_size(800).substr(0, old.size() - 1) + "\t\"newest\"\n\n")
            << now.size();
    }
}

namespace {

struct HeapRun {
    RunResult result;
    int site = 0;  // the out-of-memory site reported, or 0
};

HeapRun run_with_heap(const TempDir& dir, long limit) {
    RunOptions o = in_dir(dir);
    o.env.push_back({"ZARVELHEAP", std::to_string(limit)});
    o.timeout_ms = 5000;
    std::filesystem::remove(dir.file("form.his"));  // each run starts without histories
    HeapRun h;
    h.result = e2e::run(o, {"abc", RUN, ESC});
    const std::string report = "zarvel error: out of memory (#";
    std::size_t at = h.result.err.find(report);
    if (at != std::string::npos) h.site = std::atoi(h.result.err.c_str() + at + report.size());
    return h;
}

}  // namespace

TEST(Faults, HeapRunningOutAtEachAllocationEndsWithTheReport) {
    TempDir dir;
    dir.write("form.zvl", FORM);
    // The smallest heap the whole use fits in, found by halving.
    long low = 0, high = 1 << 20;
    while (high - low > 1) {
        long mid = (low + high) / 2;
        (run_with_heap(dir, mid).result.status == 2 ? low : high) = mid;
    }
    ASSERT_GT(high, 64);
    ASSERT_LT(high, 1 << 20);
    // Every block costs more than 16 bytes, so each step of 16 makes the
    // next allocation in turn the first to fail.
    std::set<int> sites;
    for (long limit = 0; limit <= high; limit += 16) {
        SCOPED_TRACE(limit);
        HeapRun h = run_with_heap(dir, limit);
        EXPECT_FALSE(h.result.timed_out);
        EXPECT_EQ(h.result.signal, 0);
        EXPECT_TRUE(h.result.mode_restored);
        EXPECT_TRUE(paste_mode_left_off(h.result.err));
        if (limit < high) {
            EXPECT_EQ(h.result.status, 2);
            EXPECT_GT(h.site, 0) << h.result.err;
            sites.insert(h.site);
        }
    }
    EXPECT_GE(sites.size(), 3u);
    EXPECT_EQ(run_with_heap(dir, high).result.out, "echo abc y\n");
}
