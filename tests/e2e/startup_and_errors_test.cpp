// The command line of the real program: usage text, option errors and their
// report, the message file lookup, the script argument and standard input.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/param_name.h"

namespace {

using e2e::RunOptions;
using e2e::RunResult;
using e2e::TempDir;

const std::string USAGE =
    "Zarvel version 1.3\n"
    " Usage: zarvel [options] <script file> [arguments]\n";

// A form that passes every check with the default marks.
const std::string PLAIN_FORM = "format\n >1>>>>\n.\n";

std::string command_line_report(int number) {
    return "Error <command line> 0: " + e2e::shipped_message(number) + "\n";
}

// Runs zarvel in `dir` with nothing found along the search path but `dir`.
RunResult run_in(const TempDir& dir, const std::vector<std::string>& args,
                 const std::string& program = "") {
    RunOptions o;
    o.args = args;
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    o.program = program;
    return e2e::run(o);
}

// A form for a person asks the terminal what it can do before its scripts
// are read. An ending before the form still reads the replies, however late
// they come within the wait, so that none is left for the shell to take as
// typed: here the shell that started the program reads what is left.
TEST(E2eStartQueries, AnEndingBeforeTheFormLeavesNoReplyForTheShell) {
    struct Case {
        RunOptions::Answer answer;
        int delay_ms;
        const char* script;  // nullptr: none
    };
    const Case cases[] = {
        {RunOptions::Answer::Xterm, 0, nullptr},
        {RunOptions::Answer::Xterm, 40, nullptr},
        {RunOptions::Answer::Kitty, 20, "format\nA >1>>>>\n.\n-Z\n"},
        {RunOptions::Answer::None, 0, nullptr},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.script) dir.write("form.zvl", c.script);
        RunOptions o;
        o.program = "/bin/sh";
        o.args = {"-c", "\"$0\" form; echo \"status $?\"; stty -icanon min 0 time 2; od -An -c", ZARVEL_BINARY};
        o.cwd = dir.path();
        o.env = {{"ZARVELPATH", dir.path()}};
        o.answer = c.answer;
        o.answer_delay_ms = c.delay_ms;
        RunResult r = e2e::run(o);
        SCOPED_TRACE(::testing::PrintToString(r.err));
        EXPECT_EQ(r.out, "status 1\n");
        EXPECT_TRUE(r.err.starts_with(e2e::START_QUERIES));
        EXPECT_TRUE(e2e::after_start_queries(r.err).starts_with(c.script ? "Error form.zvl 4: "
                                                                          : "zarvel error: can't open `form.zvl'"));
    }
}

TEST(E2eMessages, ShippedFileHasTheMessagesTheTestsUse) {
    for (int n : {1, 2, 14, 41, 46, 49, 108, 201})
        EXPECT_FALSE(e2e::shipped_message(n).empty()) << "no message for " << n;
}

// ---------------------------------------------------------------- usage

struct UsageCase {
    std::vector<std::string> words;
    std::string problem;  // the line that names what is wrong, before the usage text
};

class E2eUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(E2eUsage, NamesTheProblemThenWritesTheTwoLinesAndEndsWithOne) {
    TempDir dir;
    dir.write("form.zvl", PLAIN_FORM);
    RunResult r = run_in(dir, GetParam().words);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, GetParam().problem + USAGE);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.mode_restored);
}

std::string e2e_usage_name(const ::testing::TestParamInfo<UsageCase>& info) {
    const std::vector<std::string>& words = info.param.words;
    return param_name(words.empty() ? std::string("NoWords") : joined(words), info.index);
}

const std::string UNKNOWN = "zarvel: unknown option `";
INSTANTIATE_TEST_SUITE_P(
    Shapes, E2eUsage,
    ::testing::Values(UsageCase{{}, ""},                 // nothing at all
                      UsageCase{{"-l"}, ""},             // options, no script
                      UsageCase{{"-D", "-lh"}, ""},      // grouped flags, no script
                      UsageCase{{"-K", "form"}, UNKNOWN + "-K'\n"},  // accepted, no meaning here
                      UsageCase{{"-V", "form"}, UNKNOWN + "-V'\n"},
                      UsageCase{{"-lX", "form"}, UNKNOWN + "-X'\n"},
                      UsageCase{{"-Z", "cp"}, UNKNOWN + "-Z'\n"},       // unknown letter
                      UsageCase{{"--frobnicate", "form"}, UNKNOWN + "--frobnicate'\n"},
                      UsageCase{{"-l", "--helpme"}, UNKNOWN + "--helpme'\n"},
                      UsageCase{{"-t"}, "zarvel: option `-t' needs an argument\n"},
                      UsageCase{{"-lm"}, "zarvel: option `-m' needs an argument\n"},
                      UsageCase{{"--"}, ""},             // "--" ends the options
                      UsageCase{{"-l", "--"}, ""}),
    e2e_usage_name);

// ------------------------------------------------- errors in the options

struct OptionError {
    std::vector<std::string> args;
    int number;
};

class E2eOptionError : public ::testing::TestWithParam<OptionError> {};

TEST_P(E2eOptionError, NamesTheCommandLineAndLineZero) {
    TempDir dir;
    dir.write("form.zvl", PLAIN_FORM);
    RunResult r = run_in(dir, GetParam().args);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, command_line_report(GetParam().number));
    EXPECT_EQ(r.out, "");
}

std::string e2e_option_error_name(const ::testing::TestParamInfo<OptionError>& info) {
    return param_name(joined(info.param.args), info.index);
}

INSTANTIATE_TEST_SUITE_P(
    Table, E2eOptionError,
    ::testing::Values(
        OptionError{{"-t", "x", "form"}, 14}, OptionError{{"-tx", "form"}, 14},
        OptionError{{"-t", "", "form"}, 14}, OptionError{{"-m", "x", "form"}, 15},
        OptionError{{"-r", "-1", "form"}, 16}, OptionError{{"-t", "40000", "form"}, 61},
        OptionError{{"-r", "32768", "form"}, 61}, OptionError{{"-s", "5", "form"}, 54},
        OptionError{{"-s", "x", "form"}, 54}, OptionError{{"-u", "x", "form"}, 58},
        OptionError{{"-u", "", "form"}, 58},
        // The marks, in the order of their checks.
        OptionError{{"-c", "\x01", "form"}, 11}, OptionError{{"-c", "", "form"}, 11},
        OptionError{{"-b", "\x7f", "form"}, 12}, OptionError{{"-p", "\xff", "form"}, 13},
        OptionError{{"-c", "#", "form"}, 41}, OptionError{{"-c", "-", "form"}, 41},
        OptionError{{"-c", "\\", "form"}, 41}, OptionError{{"-c", "5", "form"}, 42},
        OptionError{{"-c", "[", "form"}, 42}, OptionError{{"-b", "'", "form"}, 43},
        OptionError{{"-b", "9", "form"}, 44}, OptionError{{"-p", "\\", "form"}, 45},
        OptionError{{"-c", "<", "form"}, 46}, OptionError{{"-c", "%", "form"}, 46},
        OptionError{{"-c", "!", "-b", "!", "form"}, 47}, OptionError{{"-b", ">", "form"}, 47},
        OptionError{{"-p", ">", "form"}, 48}, OptionError{{"-p", "A", "form"}, 49},
        OptionError{{"-p", "\xa0", "form"}, 49},
        // The first faulty option ends the program; later ones are not read.
        OptionError{{"-l", "-t", "x", "-c", "#", "form"}, 14}),
    e2e_option_error_name);

TEST(E2eErrorReport, SettingESendsTheReportToStandardOutput) {
    TempDir dir;
    RunResult r = run_in(dir, {"-E", "-t", "x", "form"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, command_line_report(14));
    EXPECT_EQ(r.err, "");
}

TEST(E2eErrorReport, WithoutAMessageFileTheNumberIsShown) {
    TempDir dir;
    std::string program = e2e::copy_program(dir);
    RunResult r = run_in(dir, {"-t", "x", "form"}, program);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error <command line> 0: error number 14\n");
}

TEST(E2eErrorReport, MessageFileBesideTheProgramIsLookedUpByNumber) {
    struct Case {
        std::string file;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"# comments only\n12:other\n", "unknown error"},
        {"#14:a comment, never a message\n14:bad t\n", "bad t"},
        {" +14:signed and blank before the number\n", "signed and blank before the number"},
        {"14:first colon: the rest is the message\n", "first colon: the rest is the message"},
        {"14:\n", ""},
        {"14:dos line end\r\n", "dos line end"},
        // A line of more than 79 bytes is read in pieces; a piece that begins
        // with a number is a line of its own.
        {"99:" + std::string(76, 'x') + "14:from the second piece\n", "from the second piece"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string program = e2e::copy_program(dir);
        dir.write("zarvel.hlp", c.file);
        RunResult r = run_in(dir, {"-t", "x", "form"}, program);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Error <command line> 0: " + c.message + "\n") << c.file;
    }
}

// ------------------------------------------------ command lines that pass

struct Passing {
    std::vector<std::string> args;
    std::string form;
};

class E2ePassingOptions : public ::testing::TestWithParam<Passing> {};

// With -D the program reads the script, prints the debug report and ends.
TEST_P(E2ePassingOptions, ReachTheDebugReport) {
    TempDir dir;
    dir.write("form.zvl", GetParam().form);
    std::vector<std::string> args = {"-D"};
    for (const auto& a : GetParam().args) args.push_back(a);
    RunResult r = run_in(dir, args);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(e2e::is_debug_report(r.err)) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.mode_restored);
}

std::string e2e_passing_options_name(const ::testing::TestParamInfo<Passing>& info) {
    return param_name(joined(info.param.args), info.index);
}

INSTANTIATE_TEST_SUITE_P(
    Table, E2ePassingOptions,
    ::testing::Values(
        Passing{{"form"}, PLAIN_FORM},
        Passing{{"-b", "%", "form"}, PLAIN_FORM},  // narrowing mark may equal the parameter mark
        Passing{{"-t", "8x", "form"}, PLAIN_FORM},  // digits up to the first non-digit
        Passing{{"-t8", "-m", "32767", "-r0", "form"}, PLAIN_FORM},
        Passing{{"-lhPQMJE", "form"}, PLAIN_FORM},
        Passing{{"-s", "4", "-u+", "-u", "-", "form"}, PLAIN_FORM},
        Passing{{"-s4x", "form"}, PLAIN_FORM},  // only the first character counts
        Passing{{"-c", "!x", "form"}, "format\n !1!!\n.\n"},
        Passing{{"-c!", "-b", "~", "-p", "$", "form"}, "format\n !1!!~\n.\n"},
        Passing{{"-p", "!", "form"}, PLAIN_FORM},
        Passing{{"-c", "\xa0", "form"}, "format\n \xa0" "1\n.\n"},  // a kana mark
        Passing{{"form", "a", "b", "-t", "x"}, PLAIN_FORM},  // words after the script are arguments
        Passing{{"--", "form"}, PLAIN_FORM}),
    e2e_passing_options_name);

TEST(E2eScriptArgument, AWordAfterDoubleDashIsTheScriptEvenWithADash) {
    TempDir dir;
    dir.write("-x.zvl", PLAIN_FORM);
    RunResult r = run_in(dir, {"-D", "--", "-x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(e2e::is_debug_report(r.err)) << r.err;
}

TEST(E2eScriptArgument, MissingScriptIsReportedWithTheNameSearched) {
    struct Case {
        std::vector<std::string> args;
        std::string shown;
        std::string searched;  // the directories listed as tried; $T: the directory
    };
    const std::vector<Case> cases = {
        {{"form"}, "form.zvl", "., $T"},
        {{"-b", "%", "form"}, "form.zvl", "., $T"},
        {{"-D", "form.txt"}, "form.txt", "., $T"},
        {{"form."}, "form", "., $T"},
        {{"sub.d/form"}, "sub.d/form.zvl", "., $T"},
        {{"/zarvel-e2e-nowhere/form"}, "/zarvel-e2e-nowhere/form.zvl", ""},
        // The name is kept to 79 bytes; a name that leaves no room for the
        // extension is not searched; one that leaves no room for a
        // directory is tried in the current one only.
        {{std::string(300, 'a')}, std::string(79, 'a'), ""},
        {{std::string(76, 'a')}, std::string(76, 'a'), ""},
        {{std::string(75, 'a')}, std::string(75, 'a') + ".zvl", "."},
    };
    for (const auto& c : cases) {
        TempDir dir;
        RunResult r = run_in(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.shown;
        std::string searched = c.searched;
        if (searched.size() > 1) searched = "., " + dir.path();
        if (!searched.empty() && !e2e::messages_in_japanese()) searched = "searched: " + searched + "\n";
        else searched.clear();
        // A name too long for the extension is the program's own limit:
        // too long a name all the same.
        const char* reason = c.shown.size() >= 76 && c.shown.back() == 'a' ? "File name too long" : "No such file or directory";
        EXPECT_EQ(e2e::after_start_queries(r.err), "zarvel error: can't open `" + c.shown + "': " + reason + "\n" + searched);
        EXPECT_EQ(r.out, "");
    }
}

// ----------------------------------------------------- standard input

struct StdinCase {
    const char* name;
    std::vector<std::string> args;
    std::string stdin_script;
    std::string form;  // form.zvl, when not empty
};

// Runs with a script piped on standard input and, when given, form.zvl in a
// fresh directory on the search path.
RunResult run_with_stdin_script(const std::vector<std::string>& args, const std::string& stdin_script,
                                const std::string& form) {
    TempDir dir;
    if (!form.empty()) dir.write("form.zvl", form);
    RunOptions o;
    o.args = args;
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    o.pipe_stdin = true;
    o.stdin_data = stdin_script;
    return e2e::run(o);
}

class E2eStdinScript : public ::testing::TestWithParam<StdinCase> {};

TEST_P(E2eStdinScript, IsReadBeforeTheNamedScript) {
    const StdinCase& c = GetParam();
    RunResult r = run_with_stdin_script(c.args, c.stdin_script, c.form);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(e2e::is_debug_report(r.err)) << r.err;
}

std::string report(const std::string& where, int number) {
    return "Error " + where + ": " + e2e::shipped_message(number) + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Table, E2eStdinScript,
    ::testing::Values(
        StdinCase{"DashReadsStandardInput", {"-D", "-"}, PLAIN_FORM, ""},
        StdinCase{"DashWithArguments", {"-D", "-", "a", "b"}, PLAIN_FORM, ""},
        StdinCase{"PipedBeforeNamed", {"-D", "form"}, "-t 8\n", PLAIN_FORM},
        // Settings made on standard input hold for the named script.
        StdinCase{"SettingsCarryOver", {"-D", "form"}, "-c !\n", "format\n !1!!\n.\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(E2eStdinScript, ErrorsNameStdinAndTheirLine) {
    struct Case {
        std::vector<std::string> args;
        std::string stdin_script, form, err;
    };
    const std::vector<Case> cases = {
        {{"-D", "-"}, "# one\nfmt\n", "", report("<stdin> 2", 108)},
        {{"-D", "form"}, "\n\nfmt\n", PLAIN_FORM, report("<stdin> 3", 108)},
        {{"-D", "form"}, "# a\n# b\n# c\n", "fmt\n", report("form.zvl 1", 108)},
        {{"-D", "-"}, "-c !\n", "", report("<stdin> 1", 1)},
        // "echo foo | zarvel form": the piped word is read as a script line.
        {{"-D", "form"}, "foo\n", PLAIN_FORM, report("<stdin> 1", 108)},
    };
    for (const auto& c : cases) {
        RunResult r = run_with_stdin_script(c.args, c.stdin_script, c.form);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err) << c.stdin_script;
    }
}

// The debug report checks a script where there is no terminal at all (a
// CI job): a clean script gives the report, a broken one its error, both
// with status 1. The form itself still needs the terminal.
TEST(E2eStdinScript, DebugReportNeedsNoTerminal) {
    struct Case {
        std::vector<std::string> args;
        std::string form, err;
    };
    const std::vector<Case> cases = {
        {{"-D", "form"}, PLAIN_FORM, ""},
        {{"-D", "form"}, "fmt\n", report("form.zvl 1", 108)},
        {{"form"}, PLAIN_FORM, "zarvel error: can't open `/dev/tty': "},  // and the reason
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("form.zvl", c.form);
        RunOptions o;
        o.args = c.args;
        o.cwd = dir.path();
        o.env = {{"ZARVELPATH", dir.path()}};
        o.pipe_stdin = true;
        o.no_terminal = true;
        RunResult r = e2e::run(o);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1) << c.form;
        if (c.err.empty())
            EXPECT_TRUE(e2e::is_debug_report(r.err)) << r.err;
        else
            EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// ------------------------------------------------------------ the harness

TEST(E2eHarness, SeparatesTheStreamsAndTheTerminal) {
    RunOptions o;
    o.program = "/bin/sh";
    o.args = {"-c", "cat; echo to-err >&2; echo to-tty > /dev/tty; exit 3"};
    o.pipe_stdin = true;
    o.stdin_data = std::string(200000, 'i');  // more than a pipe holds
    RunResult r = e2e::run(o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, o.stdin_data);
    EXPECT_EQ(r.err, "to-err\n");
    EXPECT_NE(r.tty.find("to-tty"), std::string::npos);
    EXPECT_TRUE(r.mode_restored);
}

TEST(E2eHarness, KillsAHungProgram) {
    RunOptions o;
    o.program = "/bin/sh";
    o.args = {"-c", "echo started >&2; exec sleep 30"};
    o.timeout_ms = 300;
    e2e::Session s(o);
    EXPECT_TRUE(s.wait_for_err("started"));
    RunResult r = s.finish();
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.signal, SIGKILL);
}

TEST(E2eHarness, NoticesAModeLeftChanged) {
    RunOptions o;
    o.program = "/bin/sh";
    o.args = {"-c", "stty raw -echo"};
    RunResult r = e2e::run(o);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.mode_restored);
}

TEST(E2eHarness, DebugReportShape) {
    const std::string head = "zarvel debug: Near Heep memory can be used\n";
    const std::string tail_ok = " bytes in 64bytes\n";
    EXPECT_TRUE(e2e::is_debug_report(head + std::string(14, ' ') + "65000 Kbytes in 1Kbyte and  960" + tail_ok));
    EXPECT_TRUE(e2e::is_debug_report(head + std::string(14, ' ') + "   3 Kbytes in 1Kbyte and 1024" + tail_ok));
    EXPECT_FALSE(e2e::is_debug_report(head + std::string(14, ' ') + "  3 Kbytes in 1Kbyte and 1024" + tail_ok));
    EXPECT_FALSE(e2e::is_debug_report(head + std::string(14, ' ') + "   3 Kbytes in 1Kbyte and 1024" + tail_ok + "x"));
    EXPECT_FALSE(e2e::is_debug_report(head));
}

// The real form: painted on standard error, left with ESC before any run.
TEST(E2eHarness, DrivesTheRealForm) {
    TempDir dir;
    dir.write("form.zvl", "format\n Name >1>>>>>>\n.\noutput\necho >1\n.\n");
    RunOptions o;
    o.args = {"form"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    e2e::Session s(o);
    EXPECT_TRUE(s.wait_for_err(" Name "));
    s.type("\x1b");
    RunResult r = s.finish();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.mode_restored);
}

}  // namespace
