// Values through the real shells: the line written for bash, dash, zsh or
// fish, run by that shell, and the run-mode run, give each value to the
// program as exactly one argument, byte for byte, for a table of hard
// values and for random ones.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e::keys;
using e2e::RunOptions;
using e2e::RunResult;
using e2e::TempDir;

struct Shell {
    const char* name;         // for --shell
    const char* program;      // runs a file of command lines
    std::vector<std::string> flags;
};

const Shell SHELLS[] = {
    {"bash", "/bin/bash", {"--norc", "--noprofile"}},
    {"sh", "/bin/dash", {}},
    {"zsh", "/bin/zsh", {"-f"}},
    {"fish", "/usr/bin/fish", {"--no-config"}},
};

bool installed(const Shell& s) { return access(s.program, X_OK) == 0; }

// Values the shells read specially unless quoted, each by its own rules.
// MARK is touched only when a value got out of its quotes.
const std::vector<std::string> HARD = {
    "=ls", "=x", "%self", "%1", "\\", "a\\\\b", "a\\", "\\';touch MARK #", "'", "it's", "''",
    "x'; touch MARK; echo '", "$(touch MARK)", "`touch MARK`", "$HOME", "${HOME}", "*", "?", "[a]",
    "{a,b}", "a;b", "a|b", "a&b", "<a", ">a", "#x", "!x", "!!", "^x", "~", "~/x", "~root/x",
    "~nosuchuser/x", "a~b", "-rf", "--", "X=y", "if", "done", "end", "and", "function", "", " ",
    "a b", "\t", "line\nbreak", "\n", "say \"hi\"", "\"", "$", "%", "=", "a=b", "(x)", "@(x)",
    "*(.)", "\x7f", "\x1b[2J",
};

// The text the program should get for a value: a leading ~/ or ~root/ is
// the home directory, as the shell puts it there.
std::string expected_argument(const std::string& value, const std::string& home) {
    if (value.rfind("~/", 0) == 0) return home + value.substr(1);
    if (value.rfind("~root/", 0) == 0) {
        const passwd* root = getpwnam("root");
        return std::string(root ? root->pw_dir : "/root") + value.substr(5);
    }
    return value;
}

// Random values with many of the bytes a shell minds, and now and then a
// UTF-8 character.
std::vector<std::string> random_values(unsigned seed, int count) {
    std::mt19937 random(seed);
    const std::string special = "'\"\\$`;&|<>(){}[]*?~#!=%^@:,+-_./ \t\n";
    const std::vector<std::string> wide = {"\xe8\xa1\xa8", "\xe3\x82\xbd", "\xc3\xa9", "\xe6\x97\xa5"};
    std::vector<std::string> values;
    for (int n = 0; n < count; ++n) {
        std::string v;
        int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            unsigned pick = random() % 10;
            if (pick < 6) {
                v += special[random() % special.size()];
            } else if (pick < 9) {
                v += static_cast<char>('a' + random() % 26);
            } else {
                v += wide[random() % wide.size()];
            }
        }
        values.push_back(v);
    }
    return values;
}

// A form that gives each program argument to printf as a word of its own.
const char* const ARGUMENTS_FORM =
    "format\n"
    " >1\n"
    ".\n"
    "output\n"
    "printf '[%%s]\\n' %'0\n"
    ".\n";

class E2eShellQuoting : public ::testing::TestWithParam<Shell> {
protected:
    void SetUp() override {
        if (!installed(GetParam())) GTEST_SKIP() << GetParam().program << " is not installed";
        dir_.write("args.zvl", ARGUMENTS_FORM);
        home_ = dir_.path() + "/home";
    }

    // Builds the line with zarvel for the shell (run mode: runs it), and
    // returns what printf printed.
    std::string through(const std::vector<std::string>& values, bool run_mode) {
        RunOptions o;
        o.args = {"--shell", GetParam().name};
        if (run_mode) o.args.push_back("-P");
        o.args.push_back("args");
        for (const std::string& v : values) o.args.push_back(v);
        o.cwd = dir_.path();
        o.env = {{"ZARVELPATH", dir_.path()}, {"HOME", home_}, {"LC_ALL", "C.UTF-8"}};
        RunResult r = e2e::run(o, {RUN_EXIT});
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0) << r.err;
        if (run_mode) return r.out;
        dir_.write("lines", r.out);
        RunOptions shell;
        shell.program = GetParam().program;
        shell.args = GetParam().flags;
        shell.args.push_back("lines");
        shell.cwd = dir_.path();
        shell.no_terminal = true;
        shell.pipe_stdin = true;
        shell.env = {{"HOME", home_}, {"LC_ALL", "C.UTF-8"}};
        RunResult s = e2e::run(shell);
        EXPECT_EQ(s.status, 0) << s.err << "\n" << r.out;
        return s.out;
    }

    void check(const std::vector<std::string>& values) {
        std::string expected;
        for (const std::string& v : values) expected += "[" + expected_argument(v, home_) + "]\n";
        for (bool run_mode : {false, true}) {
            SCOPED_TRACE(run_mode ? "run mode" : "write mode");
            EXPECT_EQ(through(values, run_mode), expected);
            EXPECT_FALSE(dir_.exists("MARK"));
        }
    }

    TempDir dir_;
    std::string home_;
};

TEST_P(E2eShellQuoting, HardValuesArriveAsTyped) { check(HARD); }

TEST_P(E2eShellQuoting, RandomValuesArriveAsTyped) {
    const unsigned seed = 20270103;
    SCOPED_TRACE("seed " + std::to_string(seed));
    check(random_values(seed, 80));
}

INSTANTIATE_TEST_SUITE_P(Shells, E2eShellQuoting, ::testing::ValuesIn(SHELLS),
                         [](const auto& info) { return std::string(info.param.program).substr(
                                                    std::string(info.param.program).rfind('/') + 1); });

}  // namespace
