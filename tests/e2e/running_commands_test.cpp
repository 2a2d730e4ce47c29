// The whole main path of the real program under a pseudo-terminal: filling
// the form, the command lines in both output modes, the history file from
// one use to the next, and every ending.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e::keys;

using e2e::RunOptions;
using e2e::RunResult;
using e2e::Session;
using e2e::TempDir;

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(ZARVEL_FIXTURES) + "/loop/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

RunOptions in_dir(const TempDir& dir, const std::vector<std::string>& args) {
    RunOptions o;
    o.args = args;
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    return o;
}

std::vector<std::string> files_in(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The run counter of cp.zvl, as painted at each showing.
std::string counter_painted(int n) { return "\x1b[1;15H  " + std::to_string(n); }

// A form with one text field with a history file, for the endings.
const std::string ONE_FIELD =
    "-H one.his\n"
    "format\n"
    "Run >0> Value: >1>>>>>>>>>\n"
    ".\n"
    "output\n"
    "echo >1\n"
    ".\n"
    "-I? one.his\n";

std::string one_field_counter(int n) { return "\x1b[1;5H  " + std::to_string(n); }

}  // namespace

TEST(LoopMainPath, TypicalUseWritesCommandAndHistoryReadBackNextStart) {
    TempDir dir;
    dir.write("cp.zvl", fixture("cp.zvl"));
    {
        Session s(in_dir(dir, {"cp", "a.txt"}));
        ASSERT_TRUE(s.wait_for_err("Directory:"));
        ASSERT_TRUE(s.wait_for_err(counter_painted(1)));
        s.type("/tmp/dest");
        s.type(NEXT);
        s.type("P");  // chooses Plain by its initial
        s.type(RUN);
        ASSERT_TRUE(s.wait_for_err(counter_painted(2)));
        s.type(ESC);
        RunResult r = s.finish();
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "copy a.txt /tmp/dest -n\n");
        EXPECT_TRUE(r.mode_restored);
    }
    EXPECT_EQ(dir.read("cp.his"), ">1h\t\"/tmp/dest\"\n\n");
    // Nothing but the script and the history file: no temporary file left.
    EXPECT_EQ(files_in(dir), (std::vector<std::string>{"cp.his", "cp.zvl"}));

    // The next start includes the history file: the newest string comes
    // first, and the default choice is back.
    RunResult r = e2e::run(in_dir(dir, {"cp", "b.txt"}), {HIST_FORWARD, RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "copy b.txt /tmp/dest -p\n");
    EXPECT_EQ(dir.read("cp.his"), ">1h\t\"/tmp/dest\"\n\n");
}

struct EndingCase {
    const char* name;
    std::vector<std::string> keys;
    int status;
    std::string out;
};

std::ostream& operator<<(std::ostream& os, const EndingCase& c) { return os << c.name; }

class LoopEndings : public ::testing::TestWithParam<EndingCase> {};

TEST_P(LoopEndings, StatusOutputAndTerminal) {
    TempDir dir;
    dir.write("one.zvl", ONE_FIELD);
    RunResult r = e2e::run(in_dir(dir, {"one"}), GetParam().keys);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_TRUE(r.mode_restored);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LoopEndings,
    ::testing::Values(EndingCase{"QuitBeforeRun", {"abc", ESC}, 255, ""},
                      EndingCase{"RunThenQuit", {"abc", RUN, ESC}, 0, "echo abc\n"},
                      EndingCase{"RunExit", {"abc", RUN_EXIT}, 0, "echo abc\n"},
                      EndingCase{"CtrlCDoesNotEnd", {"abc", "\x03", "x", RUN_EXIT}, 0, "echo x\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoopMainPath, HistoryFileNotEmptiedWhileFormShownAndKillLeavesItWhole) {
    TempDir dir;
    dir.write("one.zvl", ONE_FIELD);
    const std::string old = ">1h\t\"first\"\n\t\"second\"\n\n";
    dir.write("one.his", old);
    Session s(in_dir(dir, {"one"}));
    ASSERT_TRUE(s.wait_for_err(one_field_counter(1)));
    s.type("new");
    s.type(RUN);
    ASSERT_TRUE(s.wait_for_err(one_field_counter(2)));
    EXPECT_EQ(dir.read("one.his"), old);
    s.send_signal(SIGKILL);
    RunResult r = s.finish();
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_EQ(dir.read("one.his"), old);
}

class LoopTerminationSignal : public ::testing::TestWithParam<int> {};

TEST_P(LoopTerminationSignal, RestoresTerminalAndSavesHistories) {
    TempDir dir;
    dir.write("one.zvl", ONE_FIELD);
    dir.write("one.his", ">1h\t\"first\"\n\n");
    Session s(in_dir(dir, {"one"}));
    ASSERT_TRUE(s.wait_for_err(one_field_counter(1)));
    s.type("new");
    s.type(RUN);
    ASSERT_TRUE(s.wait_for_err(one_field_counter(2)));
    s.send_signal(GetParam());
    RunResult r = s.finish();
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.status != 0 || r.signal == GetParam()) << r.status;
    EXPECT_TRUE(r.mode_restored);
    EXPECT_EQ(r.out, "echo new\n");
    EXPECT_EQ(dir.read("one.his"), ">1h\t\"first\"\n\t\"new\"\n\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, LoopTerminationSignal, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Hup"; });

// Whether what `set` turned on was turned off again by a later `unset`.
bool undone(const std::string& screen, const std::string& set, const std::string& unset) {
    std::size_t on = screen.rfind(set);
    std::size_t off = screen.rfind(unset);
    return on == std::string::npos || (off != std::string::npos && off > on);
}

TEST_P(LoopTerminationSignal, GivesTheScreenBackWhileANumberIsEdited) {
    TempDir dir;
    // The number is shown reversed with the cursor hidden, on the screen
    // that stands in for the user's own.
    dir.write("n.zvl", "-T pc98 -V\nformat\nN: >1>>>\n.\n>1n 42\n");
    Session s(in_dir(dir, {"n"}));
    ASSERT_TRUE(s.wait_for_err("\x1b[7m"));
    s.type("", 50);
    s.send_signal(GetParam());
    RunResult r = s.finish();
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.mode_restored);
    EXPECT_TRUE(undone(r.err, "\x1b[?1049h", "\x1b[?1049l")) << ::testing::PrintToString(r.err);
    EXPECT_TRUE(undone(r.err, "\x1b[7m", "\x1b[m"));
    EXPECT_TRUE(undone(r.err, "\x1b[>5h", "\x1b[>5l"));
    EXPECT_TRUE(undone(r.err, "\x1b[?2004h", "\x1b[?2004l"));
}

TEST(LoopMainPath, RunModeEchoesAndRunsCommands) {
    TempDir dir;
    dir.write("run.zvl",
              "-P\n"
              "format\n"
              "Name: >1>>>>>>>\n"
              ".\n"
              "output\n"
              "echo >1 \\>\\> out.txt\n"  // a field mark is made literal by a backslash
              "   \n"
              "echo %1 \\>\\> out.txt\n"
              ".\n");
    Session s(in_dir(dir, {"run", "arg"}));
    ASSERT_TRUE(s.wait_for_err("Name:"));
    s.type("hello");
    s.type(RUN);
    ASSERT_TRUE(s.wait_for_err("% echo arg >> out.txt\n"));
    s.type("again");
    s.type(RUN_EXIT);
    RunResult r = s.finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.mode_restored);
    EXPECT_EQ(dir.read("out.txt"), "hello\narg\nagain\narg\n");
    // The blank command is echoed as well.
    EXPECT_NE(r.err.find("% echo hello >> out.txt\n%    \n% echo arg >> out.txt\n"), std::string::npos);
}

TEST(LoopMainPath, RunModeFailingCommandIsReportedAndTheFormGoesOn) {
    TempDir dir;
    dir.write("fail.zvl",
              "-P -H fail.his\n"
              "format\n"
              "Name: >1>>>>>>>\n"
              ".\n"
              "output\n"
              "exit >1\n"
              "echo next \\> next.txt\n"
              ".\n");
    RunResult r = e2e::run(in_dir(dir, {"fail"}), {"3", RUN, ESC});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("% exit 3\n% exit 3\n% echo next > next.txt\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("zarvel error"), std::string::npos);
    EXPECT_TRUE(r.mode_restored);
    EXPECT_EQ(dir.read("next.txt"), "next\n");
    EXPECT_EQ(dir.read("fail.his"), ">1h\t\"3\"\n\n");
}

TEST(LoopMainPath, OutputFileEmptiedAtStartAndAppendedEachRun) {
    TempDir dir;
    dir.write("out.txt", "stale\n");
    dir.write("f.zvl",
              "-f out.txt\n"
              "format\n"
              "Name: >1>>>>>>>\n"
              ".\n"
              "output\n"
              "run >0 >1\\\n"
              " end\n"
              ".\n");
    Session s(in_dir(dir, {"f"}));
    ASSERT_TRUE(s.wait_for_err("Name:"));
    s.type("a");
    s.type(RUN);
    s.type("b");
    s.type(RUN);
    // Each run is in the file while the form is still shown.
    for (int i = 0; i < 100 && dir.read("out.txt") != "run 1 a end\nrun 2 b end\n"; ++i) s.type("", 20);
    EXPECT_EQ(dir.read("out.txt"), "run 1 a end\nrun 2 b end\n");
    s.type(ESC);
    RunResult r = s.finish();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST(LoopMainPath, CommandLinesFollowTheScreenBytesWrittenBeforeThem) {
    TempDir dir;
    // Commands written to the screen's own stream show the order in which
    // the bytes reach the terminal: the cleared form, then the command.
    dir.write("o.zvl", "-f /dev/stderr\nformat\nName: >1>>>\n.\noutput\necho >1\n.\n");
    RunResult r = e2e::run(in_dir(dir, {"o"}), {"abc", RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("\x1b[2J\x1b[Hecho abc\n\x1b[m"), std::string::npos) << ::testing::PrintToString(r.err);
}

TEST(LoopMainPath, UnopenableHistoryFileEndsBeforeTheForm) {
    TempDir dir;
    dir.write("h.zvl", "-H nodir/h.his\nformat\nName: >1>>>\n.\n");
    RunResult r = e2e::run(in_dir(dir, {"h"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(e2e::after_start_queries(r.err), "zarvel error: can't open `nodir/h.his': No such file or directory\n");
    EXPECT_TRUE(r.mode_restored);
}

TEST(LoopMainPath, EndingBeforeTheFormLeavesItsMessageOnTheUsersScreen) {
    // The screen is put away only when the form is about to be shown: an
    // ending before (here the history file, then the debug report) writes
    // its message on the user's own screen, which an alternate screen would
    // take away again.
    const char* scripts[] = {"-T pc98 -V -H nodir/h.his\nformat\nName: >1>>>\n.\n",
                             "-V -D\nformat\nName: >1>>>\n.\n"};
    for (const char* script : scripts) {
        TempDir dir;
        dir.write("s.zvl", script);
        RunResult r = e2e::run(in_dir(dir, {"s"}));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.find("\x1b[?1049h"), std::string::npos) << ::testing::PrintToString(r.err);
        EXPECT_TRUE(e2e::after_start_queries(r.err).find("zarvel error: can't open") == 0 || e2e::is_debug_report(e2e::after_start_queries(r.err))) << r.err;
    }
}

TEST(LoopMainPath, FormWithoutHistoriesLeavesEmptyHistoryFile) {
    TempDir dir;
    dir.write("e.zvl", "-H e.his\nformat\nName: >1>>>\n.\n");
    dir.write("e.his", ">1h\t\"stale\"\n\n");
    // Quitting at once: the form has no histories of its own. The file's
    // one was never included, so the session adds to it instead of taking
    // it away (another session may have saved it).
    RunResult r = e2e::run(in_dir(dir, {"e"}), {ESC});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(dir.read("e.his"), ">1h\t\"stale\"\n\n");
    dir.write("e.his", "stale");
    r = e2e::run(in_dir(dir, {"e"}), {ESC});
    EXPECT_EQ(dir.read("e.his"), "") << "nothing of a history in it";
}

TEST(LoopMainPath, QuickOutputWritesScreenLinesToTheTerminal) {
    TempDir dir;
    dir.write("q.zvl", "-Q\nformat\nScreen text here >1>>>\n.\n");
    RunResult r = e2e::run(in_dir(dir, {"q"}), {"xy", ESC});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.tty.find("\x1b[1;1HScreen text here"), std::string::npos);
    EXPECT_EQ(r.err.find("Screen text here"), std::string::npos);
    // The field itself is still painted on standard error.
    EXPECT_NE(r.err.find("\x1b[1;18H    "), std::string::npos);
}

// A default is recorded like any other value once a run uses it: it then
// is in the history file. Read-only fields never are, and a form left
// without a run records nothing.
TEST(LoopMainPath, DefaultUsedInARunIsWrittenToTheHistory) {
    TempDir dir;
    dir.write("d.zvl", "-H d.his\nformat\nA >1>>>>>> B >2>>>>>>\n.\n"
                       ">1 'dflt'\n>2d 'shown'\noutput\necho >1 >2\n.\n");
    RunResult quit = e2e::run(in_dir(dir, {"d"}), {ESC});
    EXPECT_EQ(quit.status, 255);
    EXPECT_EQ(dir.read("d.his"), "");
    RunResult r = e2e::run(in_dir(dir, {"d"}), {RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo dflt shown\n");
    EXPECT_EQ(dir.read("d.his"), ">1h\t\"dflt\"\n\n");
}
