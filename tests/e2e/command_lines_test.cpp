// What the shell gets from a form: values quoted as one word each, in both
// output modes and in the C and a UTF-8 locale; command lines of any length
// built whole; a line the system cannot take refused with a message and
// nothing of the run sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/tmux_screen.h"

namespace {

using namespace e2e::keys;
using e2e::RunOptions;
using e2e::RunResult;
using e2e::TempDir;

// Runs `command` with sh -c in `dir`; returns what it wrote.
std::string shell_output(const TempDir& dir, const std::string& command) {
    std::string script = "cd '" + dir.path() + "' && " + command;
    std::string out;
    FILE* p = popen(script.c_str(), "r");
    if (!p) return "popen failed";
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

struct TypedValue {
    const char* name;
    std::string c_bytes;     // as typed in the C locale (Shift-JIS)
    std::string utf8_bytes;  // as typed in C.UTF-8
};

// Values a shell would take apart or act on unless quoted. 表 ソ 能 have the
// second byte 0x5C (a backslash) in Shift-JIS.
const std::vector<TypedValue> VALUES = {
    {"blank", "my file.txt", "my file.txt"},
    {"quote", "it's", "it's"},
    {"double quotes", "say \"hi\"", "say \"hi\""},
    {"substitution", "$(echo INJECTED)", "$(echo INJECTED)"},
    {"backquotes", "`echo INJECTED`", "`echo INJECTED`"},
    {"semicolon", "a;echo INJECTED", "a;echo INJECTED"},
    {"quote breaking out", "x'; echo INJECTED; echo '", "x'; echo INJECTED; echo '"},
    {"star", "*", "*"},
    {"backslash", "a\\b\\", "a\\b\\"},
    {"hash", "#no comment", "#no comment"},
    {"tilde", "~", "~"},
    {"dollar variable", "$HOME", "$HOME"},
    {"second byte 0x5C", "\x95\x5c\x83\x5c\x94\x5c", "\xe8\xa1\xa8\xe3\x82\xbd\xe8\x83\xbd"},
    {"empty", "", ""},
    {"zsh's command path", "=ls", "=ls"},
    {"fish's process", "%self", "%self"},
    {"fish's escapes", "\\';echo INJECTED #", "\\';echo INJECTED #"},
    {"two backslashes", "a\\\\b", "a\\\\b"},
    {"an option", "-rf", "-rf"},
    {"an assignment", "X=y", "X=y"},
};

// One field per value, each given to printf as its one argument, and a
// file the run must not touch unless a value escaped its quotes.
std::string quoting_form() {
    std::string script = "-q\nformat\n";
    for (std::size_t i = 1; i <= VALUES.size(); ++i) {
        script += '>';
        script += std::to_string(i);
        script.append(40, '>');
        script += '\n';
    }
    script += ".\noutput\n";
    for (std::size_t i = 1; i <= VALUES.size(); ++i) {
        script += "printf '[%%s]\\n' >";
        script += std::to_string(i);
        script += '\n';
    }
    script += ".\n";
    return script;
}

struct QuotingCase {
    const char* name;
    bool run_mode;
    bool utf8;
    const char* shell = "sh";  // --shell, and the shell that runs the written lines
};

// Runs the written lines with the shell they were written for, in `dir`.
std::string shell_output(const TempDir& dir, const std::string& lines, const std::string& shell) {
    if (shell == "sh") return shell_output(dir, lines);
    dir.write("lines", lines);
    const std::string program = shell == "fish" ? "fish --no-config" : shell == "zsh" ? "zsh -f" : "bash --norc";
    return shell_output(dir, program + " lines");
}

class E2eQuotedValues : public ::testing::TestWithParam<QuotingCase> {};

// Typed into the form, each value reaches printf as exactly one argument
// holding exactly the typed bytes, and nothing else is run.
TEST_P(E2eQuotedValues, ArriveAsOneArgumentEach) {
    const QuotingCase& c = GetParam();
    TempDir dir;
    dir.write("quoting.zvl", quoting_form());
    RunOptions o;
    o.args = {"quoting"};
    if (c.run_mode) o.args.insert(o.args.begin(), "-P");
    o.args.insert(o.args.begin(), {"--shell", c.shell});
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    if (c.utf8) o.env.push_back({"LC_ALL", "C.UTF-8"});
    std::vector<std::string> keys;
    std::string expected;
    for (const TypedValue& v : VALUES) {
        const std::string& typed = c.utf8 ? v.utf8_bytes : v.c_bytes;
        if (!typed.empty()) keys.push_back(typed);
        keys.push_back(NEXT);
        expected += "[" + typed + "]\n";
    }
    keys.push_back(RUN_EXIT);
    RunResult r = e2e::run(o, keys);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.status, 0) << r.err;
    // Run mode: the shell's output is the program's standard output; write
    // mode: the lines written are run as one shell script.
    std::string got = c.run_mode ? r.out : shell_output(dir, r.out, c.shell);
    EXPECT_EQ(got, expected) << r.out;
    EXPECT_EQ(got.find("INJECTED\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Modes, E2eQuotedValues,
                         ::testing::Values(QuotingCase{"WriteC", false, false},
                                           QuotingCase{"RunC", true, false},
                                           QuotingCase{"WriteUtf8", false, true},
                                           QuotingCase{"RunUtf8", true, true},
                                           QuotingCase{"WriteBashC", false, false, "bash"},
                                           QuotingCase{"WriteZshUtf8", false, true, "zsh"},
                                           QuotingCase{"WriteFishC", false, false, "fish"},
                                           QuotingCase{"WriteFishUtf8", false, true, "fish"},
                                           QuotingCase{"RunForFishUtf8", true, true, "fish"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A value of 10,000 bytes (an argument here: a field is one screen line
// wide) goes into the command whole, and the shell gets all of it.
TEST(E2eCommandLines, TenThousandByteValueIsBuiltAndRunWhole) {
    TempDir dir;
    dir.write("long.zvl",
              "format\n>1>>>>>>>>\n.\n"
              "output\nprintf %%s %'1 >'1 | wc -c\n.\n");
    std::string value;
    while (value.size() < 9996) value += "ab' ";
    for (bool run_mode : {false, true}) {
        SCOPED_TRACE(run_mode ? "run mode" : "write mode");
        RunOptions o;
        o.args = {"long", value};
        if (run_mode) o.args.insert(o.args.begin(), "-P");
        o.cwd = dir.path();
        o.env = {{"ZARVELPATH", dir.path()}};
        RunResult r = e2e::run(o, {"tail", RUN_EXIT});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string count = run_mode ? r.out : shell_output(dir, r.out);
        EXPECT_EQ(std::stoul(count), value.size() + 4) << r.out.substr(0, 200);
    }
}

// A line over the system's limit on a command: the run is refused, the
// line before it is not run either, the form says why and keeps its
// values; a shorter value then runs.
TEST(E2eCommandLines, OverTheLimitNothingRunsAndTheFormSaysWhy) {
    ASSERT_TRUE(e2e::tmux_available()) << "tmux is needed (./test.sh installs it)";
    TempDir dir;
    dir.write("big.zvl",
              "-P\n"
              "format\nValue >1>>>>>>>>>\n.\n"
              "output\n"
              "touch ran\n"
              ": %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% "
              "%BIG% %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% >1\n"
              ".\n");
    const std::string big(10000, 'b');  // ": ", 20 times BIG and a blank, "kept"
    e2e::TmuxOptions o;
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}, {"BIG", big}, {"LC_ALL", "C"}};  // messages in English
    o.args = {"big"};
    e2e::TmuxScreen t(o);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("Value"));
    t.type("kept");
    t.type(RUN);
    const std::string told = "command line 2 is too long: 200026 bytes";
    ASSERT_TRUE(t.wait_for(told)) << t.screen();
    EXPECT_EQ(t.row(1), "Value kept");
    EXPECT_EQ(t.row(o.rows), told) << "on the message row";
    EXPECT_FALSE(dir.exists("ran"));
    t.press({"Escape"});
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status)) << t.screen();
    EXPECT_EQ(status, 255) << "no run took place";
    EXPECT_FALSE(dir.exists("ran"));
}

}  // namespace
