// What a run leaves on the terminal: with W the commands' output stays until
// a key is pressed (on the normal screen with V), and in write mode the
// lines built for a terminal appear once the form has given the screen back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/tmux_screen.h"

namespace {

using namespace e2e::keys;

using e2e::RunOptions;
using e2e::RunResult;
using e2e::TempDir;
using e2e::TmuxOptions;
using e2e::TmuxScreen;

const std::string WAIT_LINE = "-- press a key for the form --";

// The form after two shell lines, in a UTF-8 locale.
TmuxOptions shell_around(const TempDir& dir, const std::vector<std::string>& words) {
    TmuxOptions o = e2e::shell_around(dir.path(), words, 80, 24);
    o.env.push_back({"LC_ALL", "C.UTF-8"});
    return o;
}

std::string run_form(const std::string& options) {
    return options +
           "\nformat\n"
           "Command  >1>>>>>>>>>>>>>>>>\n"
           ".\n"
           ">1 'echo hello'\n"
           "output\n"
           ">1\n"
           ".\n";
}

// The form started, run once, up to the wait line.
void run_until_the_wait(TmuxScreen& t) {
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("Command  echo hello"));
    t.type(RUN);
    ASSERT_TRUE(t.wait_for(WAIT_LINE)) << t.screen();
}

// The form file in its own directory, found along ZARVELPATH.
RunOptions form_in(const TempDir& dir, const std::string& script) {
    dir.write("form.zvl", script);
    RunOptions o;
    o.args = {"form"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    return o;
}

TEST(RunOutput, WithWTheOutputStaysUntilAKeyWhichGoesNowhere) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    dir.write("form.zvl", run_form("-PW"));
    TmuxScreen t(shell_around(dir, {"form"}));
    ASSERT_NO_FATAL_FAILURE(run_until_the_wait(t));
    std::vector<std::string> rows = t.lines();
    EXPECT_EQ(rows[0], "% echo hello") << t.screen();
    EXPECT_EQ(rows[1], "hello");
    EXPECT_EQ(rows[2], WAIT_LINE);
    // The form does not come back by itself.
    EXPECT_FALSE(t.wait_for("Command", 300)) << t.screen();

    t.type("x");
    ASSERT_TRUE(t.wait_for("Command  echo hello")) << t.screen();
    EXPECT_EQ(t.row(1), "Command  echo hello") << "the key is not typed into the field";
    EXPECT_EQ(t.screen().find(WAIT_LINE), std::string::npos);

    // The last run ends the program: its output stays without a wait.
    t.type(RUN_EXIT);
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status)) << t.screen();
    EXPECT_EQ(status, 0);
    rows = t.lines();
    const std::vector<std::string> want = {"% echo hello", "hello", "after 0"};
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rows[i], want[i]) << t.screen();
}

TEST(RunOutput, WithWAndScreenSaveTheWaitIsOnTheNormalScreen) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    dir.write("form.zvl", run_form("-PWV"));
    TmuxScreen t(shell_around(dir, {"form"}));
    ASSERT_NO_FATAL_FAILURE(run_until_the_wait(t));
    std::vector<std::string> rows = t.lines();
    const std::vector<std::string> want = {"shell line 1", "shell line 2", "% echo hello", "hello", WAIT_LINE};
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rows[i], want[i]) << t.screen();

    t.press({"Enter"});  // the key that brings the form back runs nothing
    ASSERT_TRUE(t.wait_for("Command  echo hello")) << t.screen();
    EXPECT_EQ(t.screen().find("shell line"), std::string::npos) << t.screen();
    t.press({"Escape"});
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status)) << t.screen();
    rows = t.lines();
    const std::vector<std::string> after = {"shell line 1", "shell line 2", "% echo hello", "hello", WAIT_LINE,
                                            "after 0"};
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(rows[i], after[i]) << t.screen();
}

// With and without W, as bytes: the key after a run is swallowed only with
// W, and without it nothing is written that was not written before.
TEST(RunOutput, TheWaitTakesOneKeyOnlyWithW) {
    struct {
        const char* options;
        std::string echoed;  // the command lines of the two runs
        bool waits;
    } cases[] = {
        {"-P", "% echo a\n% echo xa\n", false},  // x typed before the default a
        {"-PW", "% echo a\n% echo a\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        TempDir dir;
        RunOptions o =
            form_in(dir, std::string(c.options) + "\nformat\nEcho  >1>>>>>>>>\n.\n>1 'a'\noutput\necho >1\n.\n");
        RunResult r = e2e::run(o, {RUN, "x", RUN_EXIT});
        EXPECT_EQ(r.status, 0);
        std::string echoed;  // the command lines among the screen's bytes
        for (std::size_t at = r.err.find("% echo"); at != std::string::npos; at = r.err.find("% echo", at + 1)) {
            echoed += r.err.substr(at, r.err.find('\n', at) + 1 - at);
        }
        EXPECT_EQ(echoed, c.echoed) << r.err;
        // In the message language of this environment.
        const std::string wait_line = e2e::shipped_message(301) + "\n";
        std::size_t first = r.err.find(wait_line);
        EXPECT_EQ(first != std::string::npos, c.waits) << r.err;
        // No wait after the run that leaves.
        if (first != std::string::npos) {
            EXPECT_EQ(r.err.find(wait_line, first + 1), std::string::npos);
        }
    }
}

TEST(RunOutput, TheWaitLineIsInTheMessageLanguage) {
    TempDir dir;
    RunOptions o = form_in(dir, "-PW\nformat\nEcho  >1>>>>\n.\noutput\necho >1\n.\n");
    o.env.insert(o.env.end(), {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ja_JP"}});
    RunResult r = e2e::run(o, {RUN, " ", ESC});
    // "-- キーを押すと書式画面に戻ります --" in Shift-JIS (no conversion here)
    const std::string japanese =
        "-- \x83\x4c\x81\x5b\x82\xf0\x89\x9f\x82\xb7\x82\xc6\x8f\x91\x8e\xae\x89\xe6\x96\xca\x82\xc9"
        "\x96\xdf\x82\xe8\x82\xdc\x82\xb7 --\n";
    EXPECT_NE(r.err.find(japanese), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 0);
}

// With standard error sent to a file the wait still shows, on the terminal.
TEST(RunOutput, TheWaitLineIsOnTheTerminalWhenStandardErrorIsNot) {
    TempDir dir;
    RunOptions o = form_in(dir, "-PW\nformat\nEcho  >1>>>>\n.\noutput\necho >1\n.\n");
    o.pipe_stderr = true;
    RunResult r = e2e::run(o, {RUN, " ", ESC});
    EXPECT_EQ(r.status, 0);
    const std::string wait_line = e2e::shipped_message(301);
    EXPECT_NE(r.tty.find(wait_line), std::string::npos) << r.tty;
    EXPECT_EQ(r.err.find(wait_line), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("% echo \n"), std::string::npos) << r.err;
}

// Write mode with standard output on the terminal: every run's lines, in
// order, after the form is gone, whether the last key runs or quits.
TEST(RunOutput, LinesBuiltForTheTerminalShowAfterTheForm) {
    ASSERT_TRUE(e2e::tmux_available());
    for (const char* last : {"\x11" /* Ctrl-Q */, "\x1b" /* ESC */}) {
        SCOPED_TRACE(last[0] == '\x11' ? "Ctrl-Q" : "ESC");
        TempDir dir;
        dir.write("hello.zvl",
                  "format\n Your name: >1>>>>>>>>>>>>>>>>>>>\n.\noutput\necho Hello, >1\n.\n");
        TmuxScreen t(shell_around(dir, {"hello"}));
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(t.wait_for("Your name:"));
        t.type("Ada");
        t.type(RUN);
        ASSERT_TRUE(t.wait_until([](const std::vector<std::string>& rows) {
            return !rows.empty() && rows[0] == " Your name:";
        })) << t.screen();
        t.type("Bob");
        ASSERT_TRUE(t.wait_for("Your name: Bob"));
        t.type(last);
        int status = -1;
        ASSERT_TRUE(t.wait_exit(status)) << t.screen();
        EXPECT_EQ(status, 0);
        std::vector<std::string> rows = t.lines();
        std::vector<std::string> want = {"echo Hello, Ada"};
        if (last[0] == '\x11') want.push_back("echo Hello, Bob");
        want.push_back("after 0");
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rows[i], want[i]) << t.screen();
    }
}

}  // namespace
