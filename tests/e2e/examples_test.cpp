// The forms of examples/: each one reads cleanly, and a typed run builds the
// command line it promises in its header.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e::keys;

using e2e::RunOptions;
using e2e::RunResult;
using e2e::TempDir;

const std::string EXAMPLES = std::string(ZARVEL_FIXTURES) + "/../../examples";

// Runs an example found along the search path, with `dir` as the current
// and the home directory (the forms keep their histories under HOME).
RunResult run_example(const TempDir& dir, const std::vector<std::string>& args,
                      const std::vector<std::string>& keys) {
    RunOptions o;
    o.args = args;
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", EXAMPLES}, {"HOME", dir.path()}};
    return e2e::run(o, keys);
}

std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &t);
    return text;
}

}  // namespace

class E2eExamples : public ::testing::TestWithParam<std::string> {};

// The UTF-8 Japanese form reads cleanly in the C locale too: its
// multi-byte text is taken byte by byte, its command text is ASCII.
TEST_P(E2eExamples, ReadCleanly) {
    TempDir dir;
    RunResult r = run_example(dir, {"-D", GetParam(), "a.txt"}, {});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(e2e::is_debug_report(r.err)) << r.err;
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(Gallery, E2eExamples,
                         ::testing::Values("cp", "grep", "find", "tar", "ssh", "rsync-ja"),
                         [](const auto& info) {
                             std::string name;
                             for (char c : info.param) name += c == '-' ? '_' : c;
                             return name;
                         });

TEST(E2eExamplesTyped, CopyFormChoosesByInitialAndReplacesTheNumber) {
    TempDir dir;
    RunResult r = run_example(dir, {"cp", "a.txt"},
                              {"/tmp/dest", NEXT, "k", NEXT, "7", "5", "5", RUN, ESC});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "install -m 755 -p a.txt /tmp/dest\n"
                     "echo \"a.txt copied to /tmp/dest on " + today() + "\"\n");
    // The history lies under HOME, for the next start.
    EXPECT_NE(dir.read(".zarvel-cp.his").find("\t\"/tmp/dest\"\n"), std::string::npos);
}

// Every form with a field for a path completes file names on Tab; the
// kill list's paste is on ^T there.
TEST(E2eExamplesTyped, PathFieldsCompleteFileNamesOnTab) {
    const std::string TAB = "\t";
    const std::string CUT = "\x19", PASTE = "\x14";  // ^Y, ^T
    struct {
        std::vector<std::string> args;
        std::vector<std::string> keys;
        std::string line;
    } cases[] = {
        {{"cp", "a.txt"}, {"tar", TAB, RUN, ESC}, "install -m 644  a.txt targets/\n"},
        {{"find"}, {CLEAR, "tar", TAB, "ins", TAB, RUN, ESC}, "find targets/inside -maxdepth 10   -name '*' -print\n"},
        {{"rsync-ja"}, {CLEAR, "tar", TAB, RUN, ESC}, "rsync -a   targets// /backup\n"},
        {{"tar"}, {NEXT, CUT, "tar", TAB, NEXT, NEXT, NEXT, PASTE, RUN, ESC}, "tar -czf targets/  backup.tar.gz\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        TempDir dir;
        dir.write("targets/inside", "x");
        RunResult r = run_example(dir, c.args, c.keys);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.line);  // the first command line
    }
}

TEST(E2eExamplesTyped, GrepFormRunsGrep) {
    TempDir dir;
    dir.write("notes.txt", "alpha\nthe needle here\n");
    // The output stays until a key (the blank) brings the form back.
    RunResult r = run_example(dir, {"grep"}, {"NEEDLE", NEXT, NEXT, "i", NEXT, "f", RUN, " ", ESC});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("% grep -r -i -l -e 'NEEDLE' -- .\n" + e2e::shipped_message(301) + "\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "./notes.txt\n");
}

TEST(E2eExamplesTyped, FindFormBuildsItsTests) {
    TempDir dir;
    RunResult r = run_example(
        dir, {"find"}, {NEXT, CLEAR, "*.txt", NEXT, "f", NEXT, "w", NEXT, "3", RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "find . -maxdepth 3 -type f -mtime -7 -name '*.txt' -print\n");
}

TEST(E2eExamplesTyped, TarFormJoinsItsLettersAndTheArguments) {
    TempDir dir;
    RunResult r = run_example(dir, {"tar", "a", "b"}, {NEXT, NEXT, "x", NEXT, "y", RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "tar -cJvf backup.tar.gz a b \n");
}

TEST(E2eExamplesTyped, SshFormOffersItsHostsAgain) {
    TempDir dir;
    RunResult first = run_example(dir, {"ssh"}, {"me@Host.example.org", RUN_EXIT});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "ssh -p 22 me@Host.example.org\n");
    RunResult again = run_example(dir, {"ssh"}, {HIST_FORWARD, NEXT, NEXT, "f", RUN_EXIT});
    EXPECT_EQ(again.out, "sftp -P 22 me@Host.example.org\n");
    // The typed start completes from the history, case folded.
    RunResult typed = run_example(dir, {"ssh"}, {"ME@h", HIST_FORWARD, NEXT, "2", "2", "2", RUN_EXIT});
    EXPECT_EQ(typed.out, "ssh -p 222 me@Host.example.org\n");
}

TEST(E2eExamplesTyped, JapaneseFormBuildsItsCommandInTheCLocale) {
    TempDir dir;
    RunResult r = run_example(dir, {"rsync-ja"}, {NEXT, NEXT, CHOICE_RIGHT, RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "rsync -a --delete  ./ /backup\n");
}
