// Keys with their identity on a terminal that has the kitty keyboard
// protocol, and everything as before on one that has not: the fake
// terminal answers the start-up queries as each of them does.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e::keys;

using e2e::RunOptions;
using e2e::RunResult;
using e2e::TempDir;

const std::string PUSH = "\x1b[>1u";
const std::string POP = "\x1b[<u";
const std::string& QUERIES = e2e::START_QUERIES;

// The keys as the protocol reports them.
const std::string K_ESC = "\x1b[27u";
const std::string K_RETURN = "\x1b[13u";
const std::string K_CTRL_Q = "\x1b[113;5u";

const std::string FORM =
    "format\n"
    "A >1>>>>>>>>>\n"
    "B >2>>>>>>>>>\n"
    ".\n"
    "output\n"
    "echo >1,>2\n"
    ".\n";

struct Form {
    TempDir dir;
    RunOptions o;
    explicit Form(RunOptions::Answer answer, const std::string& script = FORM) {
        dir.write("two.zvl", script);
        o.args = {"two"};
        o.cwd = dir.path();
        o.env = {{"ZARVELPATH", dir.path()}};
        o.answer = answer;
    }
    RunResult run(const std::vector<std::string>& keys) {
        RunResult r = e2e::run(o, keys);
        EXPECT_FALSE(r.timed_out);
        EXPECT_TRUE(r.mode_restored);
        return r;
    }
};

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Whether the screen pushes the protocol after the queries, pops it after
// each push and before the next, and ends with it popped; the pushes.
testing::AssertionResult pushed_and_popped(const std::string& screen, std::size_t pushes) {
    std::size_t queries = screen.find(QUERIES);
    if (queries == std::string::npos) return testing::AssertionFailure() << "no queries";
    bool on = false;
    std::size_t seen = 0;
    for (std::size_t at = screen.find("\x1b[", queries + QUERIES.size()); at != std::string::npos;
         at = screen.find("\x1b[", at + 1)) {
        if (screen.compare(at, PUSH.size(), PUSH) == 0) {
            if (on) return testing::AssertionFailure() << "pushed twice at " << at;
            on = true;
            ++seen;
        } else if (screen.compare(at, POP.size(), POP) == 0) {
            if (!on) return testing::AssertionFailure() << "popped without a push at " << at;
            on = false;
        }
    }
    if (on) return testing::AssertionFailure() << "left pushed";
    if (seen != pushes) return testing::AssertionFailure() << seen << " pushes, not " << pushes;
    return testing::AssertionSuccess();
}

TEST(KittyTerminal, EscapeLeavesAndTheFlagsArePoppedAgain) {
    Form f(RunOptions::Answer::Kitty);
    f.o.env.push_back({"ESCDELAY", "1000"});  // not waited on
    RunResult r = f.run({"ab", K_ESC});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(pushed_and_popped(r.err, 1)) << r.err;
}

// The control keys keep their commands as the protocol reports them, the
// cursor keys with modifiers act as without them, Shift+Tab goes back, and
// a key nothing binds (Alt+x, Ctrl+Insert) is ignored. Field A: "aXb", to
// its end, "e" and Backspace, "f", cleared with Ctrl-C, then "g" after
// Shift+Tab and the keypad's Shift+Up; field B: "cd" and Ctrl-H.
TEST(KittyTerminal, ReportedKeysKeepTheirCommands) {
    Form f(RunOptions::Answer::Kitty);
    RunResult r = f.run({"ab", "\x1b[1;5D", "X", "\x1b[120;3u", "\x1b[120;5u", "cd", "\x1b[104;5u",
                         "\x1b[9;2u", "\x1b[1;5F", "e", "\x1b[127u", "\x1b[2;5~", "f", "\x1b[99;5u", "\x1b[9;2u",
                         "\x1b[57419;2u", "g", K_RETURN, K_ESC});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "echo g,c\n");
}

// Whatever ends the form gives the flags back: Esc, Ctrl-Q, a run and the
// next showing, a terminating signal, a failing output.
TEST(KittyTerminal, FlagsArePoppedAtEveryEndingAndAroundRuns) {
    {
        Form f(RunOptions::Answer::Kitty);
        RunResult r = f.run({"a", K_CTRL_Q});
        EXPECT_EQ(r.out, "echo a,\n");
        EXPECT_TRUE(pushed_and_popped(r.err, 1)) << "Ctrl-Q\n" << r.err;
    }
    {
        Form f(RunOptions::Answer::Kitty);
        RunResult r = f.run({"a", K_RETURN, "b", K_RETURN, K_ESC});
        EXPECT_EQ(r.out, "echo a,\necho b,\n");
        EXPECT_TRUE(pushed_and_popped(r.err, 3)) << "runs\n" << r.err;
    }
    {
        Form f(RunOptions::Answer::Kitty);
        e2e::Session s(f.o);
        ASSERT_TRUE(s.wait_for_err(PUSH));
        ASSERT_TRUE(s.wait_for_err("B "));
        s.send_signal(SIGTERM);
        RunResult r = s.finish();
        EXPECT_EQ(r.signal, SIGTERM);
        EXPECT_TRUE(r.mode_restored);
        EXPECT_TRUE(pushed_and_popped(r.err, 1)) << "SIGTERM\n" << r.err;
    }
    {
        Form f(RunOptions::Answer::Kitty);
        f.o.stdout_kind = RunOptions::Stdout::BrokenPipe;
        RunResult r = f.run({"a", K_CTRL_Q});
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(pushed_and_popped(r.err, 1)) << "broken output\n" << r.err;
    }
}

// A terminal without the protocol: nothing is pushed, and the screen gets
// what it got before but for the queries.
TEST(XtermTerminal, NothingIsPushedAndEscapeIsTheByte) {
    Form f(RunOptions::Answer::Xterm);
    RunResult r = f.run({"a", DOWN, "b", RUN, ESC});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo a,b\n");
    EXPECT_EQ(r.err.rfind(QUERIES, 0), 0u) << r.err;
    EXPECT_EQ(count(r.err, QUERIES), 1u);
    EXPECT_EQ(count(r.err, PUSH) + count(r.err, POP), 0u) << r.err;
}

// Replies that come late (after the first painting) or in parts are taken
// whole: nothing of them is typed, and the terminal is left in no mode.
TEST(Replies, LateOrPartedRepliesAreNeverTyped) {
    struct Case {
        const char* what;
        RunOptions::Answer answer;
        int delay_ms;
        bool split;
        std::size_t pushes;
    } cases[] = {
        {"kitty late", RunOptions::Answer::Kitty, 400, false, 0},
        {"kitty late and parted", RunOptions::Answer::Kitty, 400, true, 0},
        {"kitty parted", RunOptions::Answer::Kitty, 0, true, 1},
        {"xterm late", RunOptions::Answer::Xterm, 400, false, 0},
    };
    for (const Case& c : cases) {
        Form f(c.answer);
        f.o.answer_delay_ms = c.delay_ms;
        f.o.answer_split = c.split;
        e2e::Session s(f.o);
        ASSERT_TRUE(s.wait_for_err("B ")) << c.what;
        s.type("", 700);  // the reply has come by now
        s.type("a");
        s.type(c.pushes ? K_RETURN : RUN);
        s.type(c.pushes ? K_ESC : ESC);
        RunResult r = s.finish();
        EXPECT_FALSE(r.timed_out) << c.what;
        EXPECT_TRUE(r.mode_restored) << c.what;
        EXPECT_EQ(r.out, "echo a,\n") << c.what;
        EXPECT_EQ(count(r.err, PUSH), c.pushes ? 2u : 0u) << c.what << "\n" << r.err;
        if (c.pushes) {
            EXPECT_TRUE(pushed_and_popped(r.err, 2)) << c.what;
        }
    }
}

// Key names in the script bind what either terminal sends for the key: Ctrl
// with an arrow moves by words, Alt+d types a string.
TEST(KeyNames, BindWhatEitherTerminalSends) {
    const std::string script = "-k 10 <C-Left>\n-F <A-d> 'dir'\n" + FORM;
    struct Case {
        RunOptions::Answer answer;
        std::string alt_d, run, esc;
    } cases[] = {
        {RunOptions::Answer::Xterm, "\x1b" "d", RUN, ESC},
        {RunOptions::Answer::Kitty, "\x1b[100;3u", K_RETURN, K_ESC},
    };
    for (const Case& c : cases) {
        Form f(c.answer, script);
        RunResult r = f.run({"ab cd", "\x1b[1;5D", c.alt_d, c.run, c.esc});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "echo ab dircd,\n");
    }
}

// Every named key, with modifiers, as each terminal sends it: the script
// gives each a letter to type, so the value spells the keys decoded in
// order.
TEST(KeyNames, EveryNamedKeyDecodesOnBothTerminals) {
    struct Named {
        const char* name;
        const char* xterm;
        const char* kitty;
    };
    const Named keys[] = {
        {"<Up>", "\x1b[A", "\x1b[A"},           {"<Down>", "\x1b[B", "\x1b[B"},
        {"<Left>", "\x1b[D", "\x1b[D"},         {"<Right>", "\x1b[C", "\x1b[C"},
        {"<Home>", "\x1b[H", "\x1b[H"},         {"<End>", "\x1b[F", "\x1b[F"},
        {"<PgUp>", "\x1b[5~", "\x1b[5~"},       {"<PgDn>", "\x1b[6~", "\x1b[6~"},
        {"<Ins>", "\x1b[2~", "\x1b[2~"},        {"<Del>", "\x1b[3~", "\x1b[3~"},
        {"<F1>", "\x1bOP", "\x1b[P"},           {"<F5>", "\x1b[15~", "\x1b[15~"},
        {"<F10>", "\x1b[21~", "\x1b[21~"},      {"<F12>", nullptr, "\x1b[24~"},
        {"<C-Up>", "\x1b[1;5A", "\x1b[1;5A"},   {"<S-F3>", "\x1b[1;2R", "\x1b[13;2~"},
        {"<A-x>", "\x1bx", "\x1b[120;3u"},      {"<C-A-Del>", "\x1b[3;7~", "\x1b[3;7~"},
        {"<S-Tab>", "\x1b[Z", "\x1b[9;2u"},     {"<A-Esc>", nullptr, "\x1b[27;3u"},
        {"<C-S-Home>", "\x1b[1;6H", "\x1b[1;6H"}, {"<S-Enter>", nullptr, "\x1b[13;2u"},
        {"<C-Backspace>", nullptr, "\x1b[127;5u"}, {"<A-S-PgDn>", "\x1b[6;4~", "\x1b[6;4~"},
    };
    std::string script;
    for (std::size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i)
        script += std::string("-F ") + keys[i].name + " '" + static_cast<char>('a' + i) + "'\n";
    script += "format\nA >1>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n.\noutput\necho >1\n.\n";
    for (bool kitty : {false, true}) {
        Form f(kitty ? RunOptions::Answer::Kitty : RunOptions::Answer::Xterm, script);
        std::vector<std::string> typed;
        std::string want;
        for (std::size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
            const char* sent = kitty ? keys[i].kitty : keys[i].xterm;
            if (!sent) continue;
            typed.push_back(sent);
            want += static_cast<char>('a' + i);
        }
        typed.push_back(kitty ? K_RETURN : RUN);
        typed.push_back(kitty ? K_ESC : ESC);
        RunResult r = f.run(typed);
        EXPECT_EQ(r.out, "echo " + want + "\n") << (kitty ? "kitty" : "xterm");
    }
}

// Keys typed before the terminal answered (here: never) are keys, in order.
TEST(Replies, KeysTypedWhileTheTerminalIsAskedAreKept) {
    Form f(RunOptions::Answer::None);
    e2e::Session s(f.o);
    s.type("ab" + NEXT + "c", 0);
    s.type(RUN);
    s.type(ESC);
    RunResult r = s.finish();
    EXPECT_EQ(r.out, "echo ab,c\n");
    EXPECT_EQ(count(r.err, QUERIES), 1u);
}

}  // namespace
