// Zarvel on today's terminals: run mode that survives a failing command,
// Home and End in every field kind, --help and --version, and the screen as
// a terminal emulator (tmux) shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/tmux_screen.h"

namespace {

using namespace e2e::keys;

using e2e::RunOptions;
using e2e::RunResult;
using e2e::Session;
using e2e::TempDir;
using e2e::TmuxOptions;
using e2e::TmuxScreen;

// The byte that the terminal's own line handling turns into SIGINT for the foreground program
// while signal keys are enabled.
const std::string CTRL_C = "\x03";

// Options for a run whose current directory and script search path are both the test's directory,
// so that the word "grep" finds grep.zvl there and the commands see its data files.
RunOptions in_dir(const TempDir& dir, const std::vector<std::string>& args) {
    RunOptions o;
    o.args = args;
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    return o;
}

// Polls until the file exists in the directory, while the session runs.
bool wait_for_file(Session& s, const TempDir& dir, const std::string& name, int timeout_ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The file is looked for before the clock is read, so one that is already there gives true
    // even with a timeout of 0.
    while (!dir.exists(name)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        // The text returned is dropped; the call is made between polls for its effect on the
        // session alone.
        s.err_so_far();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A form with one field of each kind (text, template, selection, number),
// after the given option lines; the command shows the four values.
std::string kinds_script(const std::string& options) {
    // The options go in front of "format", where the script expects its option lines, so each must
    // end with a newline of its own. Left untouched, the template gives 12-345 and the number 42;
    // the tests below change these starting values and compare the line that comes out.
    return options +
           "format\n"
           "T >1>>>>>>>>>>\n"
           "P >2>>>>\n"
           "S >3>>>>>>>>>>\n"
           "N >4>>>\n"
           ".\n"
           ">1 'abc def'\n"
           ">2t [0-9] >>->>> '12-345'\n"
           ">3s 2 'Yes' 'y' 'No' 'n' 'Never' 'never'\n"
           ">4n 42\n"
           "output\n"
           "echo >1,>2,>3,>4\n"
           ".\n";
}

}  // namespace

// ---- run mode

TEST(TerminalRunMode, FailingCommandShowsItsStatusAndTheFormComesBack) {
    TempDir dir;
    dir.write("data.txt", "hello\n");
    // With -P the output line is run as a command. grep exits with 1 when no line matches, and
    // data.txt holds no "nomatch", so the command fails without printing anything.
    dir.write("grep.zvl",
              "-P\n"
              "format\n"
              "Pattern >1>>>>>>>\n"
              ".\n"
              ">1 'nomatch'\n"
              "output\n"
              "grep >1 data.txt\n"
              ".\n");
    Session s(in_dir(dir, {"grep"}));
    ASSERT_TRUE(s.wait_for_err("Pattern"));
    s.type(RUN);
    // One string covers both lines because grep writes nothing between them; any output there
    // would break the match.
    ASSERT_TRUE(s.wait_for_err("% grep nomatch data.txt\n% exit 1\n"));
    // The form is painted again after the report.
    std::string after = "% exit 1\n";
    // "Pattern" is already in the collected text from the first painting, so the search has to
    // begin at the status report: a match after it can come from a new painting only.
    auto painted_again = [&] {
        std::string err = s.err_so_far();
        std::size_t at = err.find(after);
        return at != std::string::npos && err.find("Pattern", at) != std::string::npos;
    };
    // At most 100 waits of 20 ms, about two seconds; the check after the loop looks once more and
    // decides the result.
    for (int i = 0; i < 100 && !painted_again(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(painted_again());
    s.type(ESC);
    RunResult r = s.finish();
    // Leaving with ESC gives 0 here because a command has been run, even a failing one; ESC before
    // any run gives 255.
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.mode_restored);
    EXPECT_EQ(r.err.find("zarvel error"), std::string::npos) << r.err;
}

TEST(TerminalRunMode, CtrlCReachesTheCommandAndTheFormComesBack) {
    TempDir dir;
    // Two output lines, so two commands. The first leaves a file on either side of the sleep to
    // show how far it got. In the second, the backslash keeps > from being read as a field mark,
    // and the shell then receives it as a redirection.
    dir.write("wait.zvl",
              "-P\n"
              "format\n"
              "Wait >1>>>>>>>\n"
              ".\n"
              "output\n"
              "touch started; sleep 10; touch finished\n"
              "echo next \\> next.txt\n"
              ".\n");
    Session s(in_dir(dir, {"wait"}));
    ASSERT_TRUE(s.wait_for_err("Wait"));
    s.type(RUN);
    // The key must wait until the command is known to run; sent earlier, it could reach the form
    // instead of the command.
    ASSERT_TRUE(wait_for_file(s, dir, "started"));
    s.type(CTRL_C);
    ASSERT_TRUE(s.wait_for_err("% signal 2\n"));
    // next.txt is written by the second output line, so it shows that the interrupt ended the
    // first command and not the rest of the run. ESC is sent after that, when no command is left
    // to take it.
    ASSERT_TRUE(wait_for_file(s, dir, "next.txt"));
    s.type(ESC);
    RunResult r = s.finish();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.mode_restored);
    // The interrupt has to end the whole first line: if it stopped just the sleep, the shell would
    // go on to the second touch.
    EXPECT_FALSE(dir.exists("finished"));
    EXPECT_EQ(dir.read("next.txt"), "next\n");
    // The form is painted again after the interrupted run.
    EXPECT_NE(r.err.find("Wait", r.err.find("% signal 2\n")), std::string::npos);
}

// ---- Home and End, bound with k (they have no default key)

TEST(TerminalKeys, HomeAndEndInEveryFieldKind) {
    TempDir dir;
    dir.write("kinds.zvl", kinds_script("-k 27 NP\n"));
    // Control bytes are the letter's place in the alphabet: N is the 14th, 0x0E, and P the 16th,
    // 0x10. They are the two letters the -k line binds, in the order Home, End.
    const std::string HOME = "\x0e";  // Ctrl-N
    const std::string END = "\x10";   // Ctrl-P
    // Typing inserts in the text field and overwrites in the template: 'abc def' becomes 'abc
    // defX' and then 'Yabc defX', while 12-345 becomes 12-349 and then 72-349. In the number field
    // the cursor stays at the end, so 42 and "1" give 421.
    RunResult r = e2e::run(in_dir(dir, {"kinds"}),
                           {END, "X", HOME, "Y", NEXT,           // text: end of text, then position 0
                            END, "9", HOME, "7", NEXT,           // template: last, then first free position
                            END, NEXT,                           // selection: the last choice
                            HOME, END, "1", RUN_EXIT});          // number: no effect
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    // Without -P the finished command line is written to standard output and not run, which is why
    // the word echo is part of the result.
    EXPECT_EQ(r.out, "echo Yabc defX,72-349,never,421\n");
}

// ---- --help and --version

TEST(TerminalCommandLine, VersionPrintsTheVersionToStandardOutput) {
    RunOptions o;
    o.args = {"--version"};
    RunResult r = e2e::run(o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Zarvel version 1.3\n");
    EXPECT_EQ(r.err, "");
}

TEST(TerminalCommandLine, HelpListsEveryOptionAndEnvironmentVariable) {
    RunOptions o;
    o.args = {"--help"};
    RunResult r = e2e::run(o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // rfind with position 0 can match at the very start only, so this tests a prefix: nothing may
    // come before the usage line.
    EXPECT_EQ(r.out.rfind("Usage: zarvel [options] <script file> [arguments]\n", 0), 0u) << r.out;
    // Each letter must open a line of its own, after two spaces and a dash. K and V are not in the
    // list: scripts set them, but the command line refuses them as unknown options.
    for (char letter : std::string("cbptmrsulhPQMJED")) {
        EXPECT_NE(r.out.find(std::string("\n  -") + letter + " "), std::string::npos) << letter;
    }
    for (const char* word : {"--help", "--version", "--init", "--completion", "ZARVELPATH", "ZARVELHEAP", "ESCDELAY",
                             "ZARVELWIDE", "LANG", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"}) {
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
    // Every line fits an 80-column terminal.
    std::size_t start = 0;
    // The length leaves out the newline and is counted in bytes, so a character of several bytes
    // would count more than once. Exactly 80 is still accepted.
    for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << r.out.substr(start, end - start);
}

TEST(TerminalCommandLine, HelpAndVersionThatCannotBeWrittenEndWithOne) {
    for (auto kind : {RunOptions::Stdout::Closed, RunOptions::Stdout::BrokenPipe}) {
        for (const char* word : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(word) + (kind == RunOptions::Stdout::Closed ? " closed" : " broken pipe"));
            RunOptions o;
            o.args = {word};
            o.stdout_kind = kind;
            RunResult r = e2e::run(o);
            // Writing to a pipe without a reader raises SIGPIPE, which ends a process by default.
            // The program has to live through it to report the error and end with its own status.
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.status, 1);
            // The system's texts for EBADF, from a descriptor that is not open, and EPIPE, from a
            // pipe nobody reads.
            const char* reason = kind == RunOptions::Stdout::Closed ? "Bad file descriptor" : "Broken pipe";
            EXPECT_EQ(r.err, std::string("zarvel error: can't write `standard output': ") + reason + "\n");
        }
    }
}

TEST(TerminalCommandLine, AfterTheScriptDoubleDashWordsAreArguments) {
    TempDir dir;
    dir.write("form.zvl", "format\nA >1>>>\n.\n");
    // Taken as options, --help would print to standard output and end with 0, and --bogus would
    // bring the usage text. The debug report with status 1 shows that neither was; -D also spares
    // the test from driving a form.
    RunResult argument = e2e::run(in_dir(dir, {"-D", "--", "form", "--help", "--bogus"}));
    EXPECT_EQ(argument.status, 1);
    EXPECT_EQ(argument.out, "");
    EXPECT_TRUE(e2e::is_debug_report(argument.err)) << argument.err;
}

// ---- the screen in a terminal emulator

TEST(TerminalScreen, FormIsPaintedAndTypedTextLandsInItsField) {
    ASSERT_TRUE(e2e::tmux_available()) << "tmux is needed (./test.sh installs it)";
    TempDir dir;
    dir.write("two.zvl",
              "format\n"
              "Name   >1>>>>>>>>>>\n"
              "Place  >2>>>>>>>>>>\n"
              ".\n"
              "output\n"
              "echo >1 >2\n"
              ".\n");
    TmuxOptions o;
    o.columns = 100;
    o.rows = 30;
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    o.args = {"two"};
    TmuxScreen t(o);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("Place"));
    t.type("ab");
    t.type(NEXT);
    t.type("cd");
    ASSERT_TRUE(t.wait_for("Place  cd"));
    EXPECT_EQ(t.row(1), "Name   ab");
    EXPECT_EQ(t.row(2), "Place  cd");
    // Column first, then row, both from 1. "Place  " fills columns 1 to 7, the field begins in
    // column 8, and two typed characters put the cursor in column 10.
    EXPECT_EQ(t.cursor(), std::make_pair(10, 2));
    EXPECT_EQ(t.size(), std::make_pair(100, 30));
    t.press({"Escape"});
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status)) << t.screen();
    EXPECT_EQ(status, 255);
}

namespace {

// A tmux window whose shell writes two lines, runs zarvel with the words
// given, and then writes "after <status>".
const std::string RUN_FORM =
    "format\n"
    "Run form  >1>>>>>>>>>\n"
    ".\n"
    ">1 'ran-output'\n"
    "output\n"
    "echo >1\n"
    ".\n";

}  // namespace

TEST(TerminalScreen, AfterEscapeThePromptIsAtTheTopOfACleanScreen) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    dir.write("form.zvl", RUN_FORM);
    TmuxScreen t(e2e::shell_around(dir.path(), {"form"}));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("Run form"));
    t.press({"Escape"});
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status)) << t.screen();
    std::vector<std::string> rows = t.lines();
    // The shell's two lines from before the form are gone as well, since without -V the form is
    // painted on the same screen. 255 is the status of leaving before any run.
    EXPECT_EQ(rows[0], "after 255") << t.screen();
    // The bound leaves the last row out of the check.
    for (std::size_t i = 1; i + 1 < rows.size(); ++i) EXPECT_EQ(rows[i], "") << i;
}

TEST(TerminalScreen, CommandLinesAfterAClearStartInColumnOne) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    dir.write("form.zvl", "-P\n" + RUN_FORM);
    TmuxScreen t(e2e::shell_around(dir.path(), {"form"}));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("Run form"));
    t.type(RUN_EXIT);
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status)) << t.screen();
    // Whole rows are compared, so a line shifted to the right fails. That shift is what a newline
    // gives while the terminal is in a mode that does not add the carriage return.
    EXPECT_EQ(t.row(1), "% echo ran-output") << t.screen();
    EXPECT_EQ(t.row(2), "ran-output");
    EXPECT_EQ(t.row(3), "after 0");
}

TEST(TerminalScreen, ScreenSaveGivesTheShellScreenBackAndKeepsARunsOutput) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    dir.write("form.zvl", "-P -V\n" + RUN_FORM);
    TmuxScreen t(e2e::shell_around(dir.path(), {"form"}));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("Run form"));
    // The form is on a screen of its own.
    EXPECT_EQ(t.row(1).rfind("Run form", 0), 0u) << t.screen();
    // The shell's lines were written before the form was painted, so they would still show if both
    // shared one screen.
    EXPECT_EQ(t.screen().find("shell line"), std::string::npos) << t.screen();
    t.type(RUN);
    ASSERT_TRUE(t.wait_for("Run form"));
    t.press({"Escape"});
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status)) << t.screen();
    std::vector<std::string> rows = t.lines();
    // The shell's screen returns with its old lines, and the run's command and output follow them
    // as if the form had never been there. The status is 0 although Escape ended the program,
    // because a run came first.
    const std::vector<std::string> want = {"shell line 1", "shell line 2", "% echo ran-output", "ran-output",
                                           "after 0"};
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rows[i], want[i]) << t.screen();
    EXPECT_EQ(t.screen().find("Run form"), std::string::npos) << t.screen();
}

TEST(TerminalScreen, FunctionKeysTypeTheirStringsWithTakeover) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    // Numbers 1 to 10 are the plain function keys and 11 onwards the shifted ones, so 11 is
    // Shift-F1 and 15 is Shift-F5. With -f the output goes to out.txt and is not run, so "typed"
    // need not be a command.
    dir.write("form.zvl",
              "-K -f out.txt\n"
              "-F 1 'One' 'f1'\n"
              "-F 5 'Five' 'f5'\n"
              "-F 10 'Ten' 'f10'\n"
              "-F 11 'SOne' 'S1'\n"
              "-F 15 'SFive' 'S5'\n"
              "format\n"
              "Keys >1>>>>>>>>>>>>>>>>>>>>>>>>>\n"
              ".\n"
              "output\n"
              "typed >1\n"
              ".\n");
    TmuxScreen t(e2e::shell_around(dir.path(), {"form"}));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("Keys"));
    // F2 has no string and comes last: it must add nothing after S5.
    t.press({"F1", "F5", "F10", "S-F1", "S-F5", "F2"});
    ASSERT_TRUE(t.wait_for("f1f5f10S1S5"));
    t.type(RUN_EXIT);
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("out.txt"), "typed f1f5f10S1S5\n");
}

TEST(TerminalScreen, PcKeysHomeEndAndShiftTabInEveryFieldKind) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    dir.write("kinds.zvl", kinds_script("-f out.txt\n"));
    TmuxScreen t(e2e::shell_around(dir.path(), {"kinds"}));
    ASSERT_TRUE(t.ok());
    // The number field is on the form's last row, so its label shows that the painting got that
    // far before the first key is sent.
    ASSERT_TRUE(t.wait_for("N "));
    t.press({"End"});
    t.type("X");
    t.press({"Home"});
    t.type("Y");
    t.press({"Down", "End"});
    t.type("9");
    t.press({"Home"});
    t.type("7");
    t.press({"Down", "End", "Down", "Home", "End"});
    t.type("1");
    // Shift-Tab goes back to the selection and on to the template.
    t.press({"BTab", "Home", "BTab"});
    // The template holds 72-349 and its cursor is still behind the 7 typed earlier, so the 5
    // overwrites the 2 and gives 75-349.
    t.type("5");
    ASSERT_TRUE(t.wait_for("P 75-349"));
    t.type(RUN_EXIT);
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status));
    EXPECT_EQ(status, 0);
    // The selection is 'y', not 'never': Home, pressed on the way back, moved it from the last
    // choice to the first.
    EXPECT_EQ(dir.read("out.txt"), "echo Yabc defX,75-349,y,421\n");
}

TEST(TerminalScreen, ShiftHomeClearsTheField) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    dir.write("form.zvl",
              "-f out.txt\n"
              "format\n"
              "A >1>>>>>>>>>\n"
              ".\n"
              ">1 'default'\n"
              "output\n"
              "echo >1\n"
              ".\n");
    TmuxScreen t(e2e::shell_around(dir.path(), {"form"}));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("A default"));
    // Typing inserts, so if the key merely went to the start of the field, the value would end up
    // as "newdefault".
    t.press({"S-Home"});
    t.type("new");
    ASSERT_TRUE(t.wait_for("A new"));
    t.type(RUN_EXIT);
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status));
    // The wait for "A new" would also be met by "A newdefault"; the file's exact content is what
    // proves that the old value is gone.
    EXPECT_EQ(dir.read("out.txt"), "echo new\n");
}

TEST(TerminalScreen, ResizeRepaintsTheFormAndTheTypedValueSurvives) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    std::string format;
    for (int row = 1; row <= 20; ++row) {
        std::string line = "line " + std::to_string(row) + " " + std::string(70, static_cast<char>('a' + row % 26));
        if (row == 3) line = "Name  >1>>>>>>>>>>>>>>>>>>";
        if (row == 15) line = "Far   >2>>>>>>>>>>>>";
        format += line + "\n";
    }
    dir.write("big.zvl", "-f out.txt\nformat\n" + format + ".\n>2 'far away'\noutput\necho >1 >2\n.\n");
    TmuxScreen t(e2e::shell_around(dir.path(), {"big"}, 100, 30));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("Far   far away"));
    t.type("typed");
    ASSERT_TRUE(t.wait_for("Name  typed"));

    // Both sizes are now too small, 60 of 78 columns and 10 of 20 rows. The current field is on
    // row 3, so the window keeps showing the form from its first row, and the field on row 15 is
    // out of sight.
    t.resize(60, 10);
    ASSERT_TRUE(t.wait_until([](const std::vector<std::string>& rows) {
        return rows.size() == 10 && rows[2] == "Name  typed" && rows[0].rfind("line 1 ", 0) == 0;
    })) << t.screen();
    std::vector<std::string> small = t.lines();
    auto characters = [](const std::string& row) {  // UTF-8: bytes that begin one
        return std::count_if(row.begin(), row.end(), [](char c) { return (c & 0xC0) != 0x80; });
    };
    for (std::size_t i = 0; i < small.size(); ++i) {
        EXPECT_LE(characters(small[i]), 60) << i;
        // Index 2 is the Name field and index 9 the message row; the others must still show the
        // form's own lines.
        if (i != 2 && i != 9) {
            EXPECT_EQ(small[i].rfind("line " + std::to_string(i + 1) + " ", 0), 0u) << small[i];
        }
    }
    // The message row (the last) says why the form is cut.
    EXPECT_EQ(small[9], "the form needs 78\xC3\x97" "20; the window is 60\xC3\x97" "10");  // ×
    // "Name  " takes six columns, so the field begins in column 7 and the five characters of
    // "typed" leave the cursor in column 12.
    EXPECT_EQ(t.cursor(), std::make_pair(12, 3));
    // Typed while the form is cut, to show that input made in the small window is kept when it
    // grows.
    t.type("!");

    t.resize(100, 30);
    ASSERT_TRUE(t.wait_for("Far   far away")) << t.screen();
    std::vector<std::string> big = t.lines();
    EXPECT_EQ(big[2], "Name  typed!");
    EXPECT_EQ(big[14], "Far   far away");
    // Row 20 was hidden and is wider than the small window, so its full text shows that both the
    // lost rows and the lost columns are painted again. Its letter is 'a' + 20, 'u'.
    EXPECT_EQ(big[19], "line 20 " + std::string(70, 'u'));
    EXPECT_EQ(big[20], "");
    EXPECT_EQ(t.cursor(), std::make_pair(13, 3));
    t.type(RUN_EXIT);
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("out.txt"), "echo typed! far away\n");
}

// With standard error redirected and the script on standard input, the
// form is drawn on the terminal device and its keys are read from it: one
// descriptor does both, the device is opened once.
TEST(TerminalDevice, OpenedOnceForTheScreenAndTheKeys) {
    TempDir dir;
    RunOptions o;
    o.program = "/usr/bin/strace";
    // strace writes its log to a file so that it stays out of the program's own streams. It is not
    // told to follow child processes, so the opens of a command the program might start would not
    // be counted.
    o.args = {"-qq", "-e", "trace=open,openat", "-e", "signal=none", "-o", dir.file("calls"), ZARVEL_BINARY, "-"};
    o.cwd = dir.path();
    o.pipe_stdin = true;
    o.stdin_data = "format\nName >1>>>>>\n.\noutput\necho >1\n.\n";
    o.pipe_stderr = true;
    // The script takes up standard input, so these keys can come from the terminal alone.
    RunResult r = e2e::run(o, {"Ada", RUN_EXIT});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "echo Ada\n");
    EXPECT_NE(r.tty.find("Name"), std::string::npos) << "the form is on the terminal";
    const std::string calls = dir.read("calls");
    int opens = 0;
    // The log shows paths in double quotes, so the quotes are part of the search and a longer path
    // with the same beginning does not count. A failed open is logged too and would count.
    for (std::size_t at = calls.find("\"/dev/tty\""); at != std::string::npos; at = calls.find("\"/dev/tty\"", at + 1))
        ++opens;
    EXPECT_EQ(opens, 1) << calls;
}
