// The keys of a real terminal under a pseudo-terminal: cursor, editing and
// function keys arrive as escape sequences and act through the function-key
// table; rebound, extra and prefix keys from the script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e::keys;

using e2e::RunOptions;
using e2e::RunResult;
using e2e::TempDir;

// Two text fields; the command shows both values.
std::string two_fields(const std::string& options) {
    return options +
           "format\n"
           "A >1>>>>>>>>>\n"
           "B >2>>>>>>>>>\n"
           ".\n"
           "output\n"
           "echo >1,>2\n"
           ".\n";
}

RunResult run_form(const std::string& options, const std::vector<std::string>& keys) {
    TempDir dir;
    dir.write("two.zvl", two_fields(options));
    RunOptions o;
    o.args = {"two"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    RunResult r = e2e::run(o, keys);
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.mode_restored);
    return r;
}

}  // namespace

TEST(KeysTerminal, ArrowKeysMoveBetweenFieldsAndCharacters) {
    // Normal and application cursor mode, and a modifier, all move.
    RunResult r = run_form("", {"abc", LEFT, "\x1bOD", "X", DOWN, "q", "\x1b[1;5A", "Y", RIGHT, "Z", RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo aXYbZc,q\n");
}

// What Backspace takes out of one field Ctrl-U puts into another, and into
// the next showing of the form after a run.
TEST(KeysTerminal, DeletedCharactersComeBackInAnotherFieldAndRun) {
    RunResult r = run_form("", {"abc", "\x08", "\x08", NEXT, "x", "\x15", RUN, "\x15", RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo a,xb\necho c,\n");
}

TEST(KeysTerminal, DeleteHomeEndAndShiftHomeActAsTheirCommands) {
    // Shift+Home clears the field, Delete removes the character under the
    // cursor, Home and End go to the start and the end of the value.
    RunResult r = run_form("", {"abc", "\x1b[1;2~", "xyz", LEFT, LEFT, "\x1b[3~", DOWN, "pq", "\x1b[H", "r",
                                "\x1b[F", "s", RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo xz,rpqs\n");
}

TEST(KeysTerminal, ShiftTabGoesToThePreviousField) {
    RunResult r = run_form("", {"a", DOWN, "b", "\x1b[Z", "c", RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo ac,b\n");
}

TEST(KeysTerminal, NoArrowKeyQuitsButALoneEscapeDoes) {
    RunResult r = run_form("", {"a", DOWN, "b", UP, "\x1b[5~", "\x1b[Z", RUN, ESC});
    EXPECT_EQ(r.status, 0);  // a run took place before the quit
    EXPECT_EQ(r.out, "echo a,b\n");
    RunResult quit = run_form("", {"a", DOWN, ESC});
    EXPECT_EQ(quit.status, 255);
    EXPECT_EQ(quit.out, "");
}

TEST(KeysTerminal, FunctionKeyTypesItsStringWithTakeover) {
    const std::string options = "-K -T pc98\n-F 1 'Run' 'go^M'\n-F 12 'Two' 'zz'\n";
    RunResult r = run_form(options, {"\x1bOP", ESC});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo go,\n");
    // shift+F2 in its VT220 and xterm forms.
    RunResult shifted = run_form(options, {"\x1b[24~", "\x1b[1;2Q", RUN_EXIT});
    EXPECT_EQ(shifted.out, "echo zzzz,\n");
}

TEST(KeysTerminal, FunctionKeyDoesNothingWithoutTakeover) {
    RunResult r = run_form("-T pc98\n-F 1 'Run' 'go^M'\n", {"\x1bOP", "\x1b[11~", "x", RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo x,\n");
}

TEST(KeysTerminal, EditingKeyStringFromTheScript) {
    // Cursor down redefined to type Ctrl-C: it clears the field.
    RunResult r = run_form("-F 28 '^C'\n-F 100 '<end>'\n", {"abc", DOWN, "x", RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo x,\n");
    EXPECT_NE(r.err.find("<end>"), std::string::npos);
}

// A key string longer than its key types stops the script where it stands,
// naming the key and the limit, before the form is shown.
TEST(KeysTerminal, KeyStringTooLongForItsKeyIsAnError) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-F 3 'AB' 'abcdefghij'\n", "function-key string longer than 9 bytes (key number 3)"},
        {"-F 26 'abcdef'\n", "editing-key string longer than 5 bytes (key number 26)"},
    };
    for (const auto& [options, message] : cases) {
        SCOPED_TRACE(options);
        RunResult r = run_form(options, {});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(e2e::after_start_queries(r.err), "Error two.zvl 1: " + message + "\n");
    }
}

TEST(KeysTerminal, ReboundKeyWorksAndTheOldOneNoLongerDoes) {
    // Cursor down still types Ctrl-X, which now means nothing.
    RunResult r = run_form("-k 5 T\n", {"a", "\x18", DOWN, "b", "\x14", "c", RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo ab,c\n");
}

TEST(KeysTerminal, ExtraKeyAddsAnAlternative) {
    RunResult r = run_form("-k+ 5 T\n", {"a", "\x14", "b", "\x18", "c", RUN_EXIT});
    EXPECT_EQ(r.out, "echo ac,b\n");
}

TEST(KeysTerminal, PrefixKeyWithItsSecondKeyRunsItsCommand) {
    // Ctrl-Q r runs; Ctrl-Q z means nothing and both keys are lost; Ctrl-Q
    // alone no longer runs and exits.
    RunResult r = run_form("-k=Q 3 'r'\n", {"ab", "\x11", "z", "c", "\x11", "r", ESC});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo abc,\n");
}

TEST(KeysTerminal, EscapeDelayFromTheEnvironmentStillLeavesAndDecodes) {
    // With no delay or a short one a lone ESC still leaves, and a sequence
    // that arrives whole is still one key.
    for (const char* delay : {"0", "5"}) {
        TempDir dir;
        dir.write("two.zvl", two_fields(""));
        RunOptions o;
        o.args = {"two"};
        o.cwd = dir.path();
        o.env = {{"ZARVELPATH", dir.path()}, {"ESCDELAY", delay}};
        RunResult r = e2e::run(o, {"a", DOWN, "b", RUN, ESC});
        EXPECT_FALSE(r.timed_out) << "ESCDELAY=" << delay;
        EXPECT_TRUE(r.mode_restored) << "ESCDELAY=" << delay;
        EXPECT_EQ(r.status, 0) << "ESCDELAY=" << delay;
        EXPECT_EQ(r.out, "echo a,b\n") << "ESCDELAY=" << delay;
        RunResult quit = e2e::run(o, {"a", ESC});
        EXPECT_FALSE(quit.timed_out) << "ESCDELAY=" << delay;
        EXPECT_EQ(quit.status, 255) << "ESCDELAY=" << delay;
    }
}

// The history keys as the manual and the gallery name them: Ctrl-W from the
// value shows the newest entry and then each older one, Ctrl-Z the oldest
// and then each newer one; past either end the ring goes on around.
TEST(KeysTerminal, HistoryKeysWalkTheRingFromEitherEnd) {
    struct Case {
        std::vector<std::string> keys;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {{HIST_FORWARD}, "new"},
        {{HIST_FORWARD, HIST_FORWARD}, "mix"},
        {{HIST_FORWARD, HIST_FORWARD, HIST_FORWARD, HIST_FORWARD, HIST_FORWARD}, "new"},
        {{HIST_BACK}, "old"},
        {{HIST_BACK, HIST_BACK, HIST_BACK}, "mix"},
        {{HIST_BACK, HIST_BACK, HIST_BACK, HIST_BACK, HIST_BACK}, "old"},
        // With a prefix search the matches of the typed start, in the same order.
        {{"-s 1", "m", HIST_FORWARD}, "mix"},
        {{"-s 1", "m", HIST_BACK}, "mid"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> keys = c.keys;
        std::string options;
        if (keys[0][0] == '-') {
            options = keys[0] + "\n";
            keys.erase(keys.begin());
        }
        keys.push_back(RUN_EXIT);
        RunResult r = run_form(options + ">1 '' 'old' 'mid' 'mix' 'new'\n", keys);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "echo " + c.shown + ",\n") << keys.size();
    }
}
