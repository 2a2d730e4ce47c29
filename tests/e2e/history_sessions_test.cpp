// Histories from one use of a form to the next: two sessions saving the
// same file at once both keep their values, and whatever a value holds
// (bytes invalid in the locale's encoding, a Shift-JIS file's user-defined
// characters) comes back byte for byte at every later start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e::keys;

using e2e::RunOptions;
using e2e::RunResult;
using e2e::Session;
using e2e::TempDir;

const std::string FORM =
    "-I? form.his\n"
    "-H form.his\n"
    "format\n"
    "Run >0> A: >1>>>>>>>>>>>>>>>\n"
    ".\n"
    ">1\n"
    "output\n"
    "echo >1\n"
    ".\n";

std::string counter(int n) { return "\x1b[1;5H  " + std::to_string(n); }

RunOptions in_dir(const TempDir& dir, const std::vector<std::string>& env = {}) {
    RunOptions o;
    o.args = {"form"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    for (std::size_t i = 0; i + 1 < env.size(); i += 2) o.env.push_back({env[i], env[i + 1]});
    return o;
}

// The quoted line of a history value.
std::string entry(const std::string& value) { return "\t\"" + value + "\"\n"; }

}  // namespace

// Two sessions of one form run and are left at the same moment, round after
// round: the file holds both sessions' values, each in its order.
TEST(HistorySessions, TwoSessionsSavingAtOnceLoseNothing) {
    TempDir dir;
    dir.write("form.zvl", FORM);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        const std::string r = std::to_string(round);
        Session a(in_dir(dir));
        Session b(in_dir(dir));
        ASSERT_TRUE(a.wait_for_err(counter(1)));
        ASSERT_TRUE(b.wait_for_err(counter(1)));
        for (const char* step : {"x", "y"}) {
            a.type("a" + r + step + RUN, 0);
            b.type("b" + r + step + RUN, 0);
            const int next = *step == 'x' ? 2 : 3;
            ASSERT_TRUE(a.wait_for_err(counter(next)));
            ASSERT_TRUE(b.wait_for_err(counter(next)));
        }
        // The barrier: both leave with nothing in between.
        a.type(ESC, 0);
        b.type(ESC, 0);
        RunResult ra = a.finish();
        RunResult rb = b.finish();
        EXPECT_EQ(ra.status, 0) << ra.err;
        EXPECT_EQ(rb.status, 0) << rb.err;
        const std::string file = dir.read("form.his");
        ASSERT_EQ(file.rfind(">1h", 0), 0u) << file;
        ASSERT_TRUE(file.ends_with("\"\n\n")) << file;
        for (const std::string who : {"a", "b"}) {
            std::size_t x = file.find(entry(who + r + "x"));
            std::size_t y = file.find(entry(who + r + "y"));
            ASSERT_NE(x, std::string::npos) << file;
            ASSERT_NE(y, std::string::npos) << file;
            EXPECT_LT(x, y) << "oldest first";
        }
        if (round > 0) {
            const std::string before = std::to_string(round - 1);
            EXPECT_NE(file.find(entry("a" + before + "y")), std::string::npos) << "the rounds before stay";
            EXPECT_NE(file.find(entry("b" + before + "y")), std::string::npos);
        }
    }
}

namespace {

struct Value {
    const char* name;
    std::string typed;  // as typed in the locale's encoding
};

// Types a value and runs it, then recalls it from the history at two more
// starts: each start must write it out as it was typed, and the file must
// stay the same.
void round_trip(const std::string& locale, const Value& v) {
    SCOPED_TRACE(std::string(locale) + ": " + v.name);
    TempDir dir;
    dir.write("form.zvl", FORM);
    RunOptions o = in_dir(dir, {"LC_ALL", locale});
    RunResult r = e2e::run(o, {v.typed, RUN_EXIT});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out, "echo " + v.typed + "\n");
    const std::string saved = dir.read("form.his");
    EXPECT_NE(saved.find(entry(v.typed)), std::string::npos) << saved;
    for (int start = 2; start <= 3; ++start) {
        SCOPED_TRACE(start);
        r = e2e::run(o, {HIST_FORWARD, RUN_EXIT});
        EXPECT_EQ(r.out, "echo " + v.typed + "\n");
        EXPECT_EQ(dir.read("form.his"), saved);
    }
}

}  // namespace

TEST(HistorySessions, ValuesComeBackByteForByteInEveryLocale) {
    const std::vector<Value> utf8 = {
        {"a Latin-1 byte", "\xE9"},
        {"a byte no encoding uses", "\xFF"},
        {"a Latin-1 byte inside", "x\xE9y"},
        {"Japanese and a Latin-1 byte", "\xE6\x9D\xB1\xE4\xBA\xAC\xE9"},  // 東京
        {"a character outside Shift-JIS", "caf\xC3\xA9"},
    };
    for (const Value& v : utf8) round_trip("C.UTF-8", v);
    const std::vector<Value> euc = {
        {"a Latin-1 byte", "\xE9"},
        {"a byte no encoding uses", "\xFF"},
        {"a Latin-1 byte inside", "x\xE9y"},
        {"Japanese and a Latin-1 byte", "\xC5\xEC\xB5\xFE\xE9"},  // 東京
    };
    for (const Value& v : euc) round_trip("ja_JP.eucJP", v);
    // Nothing is converted: bytes that begin no Shift-JIS character are kept.
    round_trip("C", {"the bytes that begin no Shift-JIS character", "x\x80\xFD\xFE\xFFy"});
}

// A history string wider than the field, saved by a wider form: stepping to
// it puts what fits into the field, and a session that adds a value saves
// it whole.
TEST(HistorySessions, StringsWiderThanTheFieldStayWhole) {
    TempDir dir;
    dir.write("form.zvl", "-I? form.his\n-H form.his\nformat\nA: >1>>>>>>>>>>>\n.\n>1\noutput\necho >1\n.\n");
    const std::string wide = std::string(140, 'w') + "0123456789";
    dir.write("form.his", ">1h" + entry(wide) + "\n");
    RunResult r = e2e::run(in_dir(dir), {HIST_BACK, RUN, CLEAR, "new", RUN, ESC});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "echo " + wide.substr(0, 13) + "\necho new\n");
    EXPECT_EQ(dir.read("form.his"), ">1h" + entry(wide) + entry(wide.substr(0, 13)) + entry("new") + "\n");
}

// One field holding Japanese and another a value with an invalid byte: the
// first is not read back as Shift-JIS because the other one is invalid.
TEST(HistorySessions, AValidValueBesideAnInvalidOneStaysWhatItWas) {
    TempDir dir;
    dir.write("form.zvl",
              "-I? form.his\n-H form.his\nformat\n>1>>>>>>>> >2>>>>>>>>\n.\n>1\n>2\noutput\necho >1 >2\n.\n");
    RunOptions o = in_dir(dir, {"LC_ALL", "C.UTF-8"});
    const std::string osaka = "\xE5\xA4\xA7\xE9\x98\xAA";  // 大阪
    RunResult r = e2e::run(o, {osaka, NEXT, "x\xE9y", RUN_EXIT});
    ASSERT_EQ(r.out, "echo " + osaka + " x\xE9y\n");
    r = e2e::run(o, {HIST_FORWARD, NEXT, HIST_FORWARD, RUN_EXIT});
    EXPECT_EQ(r.out, "echo " + osaka + " x\xE9y\n");
}

// A Shift-JIS script's user-defined character keeps its meaning beside a
// character outside Shift-JIS given as an argument, and both come back
// from the history.
TEST(HistorySessions, UserDefinedCharactersOfAShiftJisScriptKeepTheirMeaning) {
    struct Case {
        const char* locale;
        std::string argument;
        std::string expected;  // the command line
    };
    const std::vector<Case> cases = {
        // F0 40 is U+E000 in UTF-8; 表 is E8 A1 A8.
        {"C.UTF-8", "\xC3\xA9", "echo \xEE\x80\x80\xE8\xA1\xA8 \xC3\xA9\n"},
        // EUC-JP has no such character: its Shift-JIS bytes go out as they are.
        {"ja_JP.eucJP", "\xE9", "echo \xF0\x40\xC9\xBD \xE9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        TempDir dir;
        dir.write("form.zvl", "-I? form.his\n-H form.his\nformat\n>1>>>>>>>>\n.\n>1 '\xF0\x40\x95\x5C'\n"
                              "output\necho >1 %1\n.\n");
        RunOptions o = in_dir(dir, {"LC_ALL", c.locale});
        o.args = {"form", c.argument};
        RunResult r = e2e::run(o, {RUN_EXIT});
        EXPECT_EQ(r.out, c.expected);
        const std::string saved = dir.read("form.his");
        for (int start = 2; start <= 3; ++start) {
            SCOPED_TRACE(start);
            r = e2e::run(o, {HIST_FORWARD, RUN_EXIT});
            EXPECT_EQ(r.out, c.expected);
            EXPECT_EQ(dir.read("form.his"), saved);
        }
    }
}

// A history written before its encoding was marked reads as it did: a
// Shift-JIS one and a UTF-8 one.
TEST(HistorySessions, HistoriesWrittenBeforeReadAsBefore) {
    const std::string tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC";  // 東京
    for (const std::string& old : {std::string(">1h\t\"\x93\x8C\x8B\x9E\"\n\n"), ">1h\t\"" + tokyo + "\"\n\n"}) {
        TempDir dir;
        dir.write("form.zvl", FORM);
        dir.write("form.his", old);
        RunResult r = e2e::run(in_dir(dir, {"LC_ALL", "C.UTF-8"}), {HIST_FORWARD, RUN_EXIT});
        EXPECT_EQ(r.out, "echo " + tokyo + "\n");
    }
}

// A history that cannot be read whole (a quote left open, a line of no
// kind): the form starts with every line that could be read, the message
// row says which file and line failed, and the save keeps the file as it
// was beside the new one.
TEST(HistorySessions, AHistoryThatCannotBeReadWholeIsKeptBeside) {
    struct Case {
        const char* name;
        std::string bad_line;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"quote left open", "\t\"mid\n", "string not closed"},
        {"line of no kind", "garbage\n", "a line of no known kind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("form.zvl", FORM);
        const std::string old = ">1h" + entry("old") + c.bad_line + entry("new") + "\n";
        dir.write("form.his", old);
        RunResult r = e2e::run(in_dir(dir), {"typed", RUN, ESC});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "echo typed\n");
        // Cut at the window's edge.
        const std::string told = "history form.his line 2 not read: " + c.error + "; the file is kept as form.his.bad";
        EXPECT_NE(r.err.find("\x1b[25;1H\x1b[K" + told.substr(0, 80)), std::string::npos) << r.err;
        EXPECT_EQ(dir.read("form.his.bad"), old);
        // The lines before and after the one that failed came in.
        EXPECT_EQ(dir.read("form.his"), ">1h" + entry("old") + entry("new") + entry("typed") + "\n");
    }
}

// An optional include that is not the history file is an error as ever,
// and so is the history file's failure when a later line of the script
// fails too: the first error is the one reported.
TEST(HistorySessions, OnlyTheHistoryFileIsReadPastItsFailures) {
    struct Case {
        const char* name;
        std::string script;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"another file", "-I? other.zvl\n-H form.his\n" + FORM.substr(FORM.find("format")),
         "Error other.zvl 1: string not closed\n"},
        {"a later error", "-I? form.his\n-H form.his\nbad line\n" + FORM.substr(FORM.find("format")),
         "Error form.his 1: string not closed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("form.zvl", c.script);
        dir.write("other.zvl", ">1h\t\"x\n");
        dir.write("form.his", ">1h\t\"x\n");
        RunResult r = e2e::run(in_dir(dir), {ESC});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(e2e::after_start_queries(r.err), c.err);
        EXPECT_EQ(dir.read("form.his"), ">1h\t\"x\n");
        EXPECT_FALSE(dir.exists("form.his.bad"));
    }
}

// A history path that an unset or empty variable turned into another one
// is not written; the form says why.
TEST(HistorySessions, AHistoryPathWithAnUnsetVariableIsNotWritten) {
    for (bool set_empty : {false, true}) {
        SCOPED_TRACE(set_empty ? "empty" : "unset");
        TempDir dir;
        dir.write("form.zvl", "-I? x%ZARVEL_E2E_DIR%/form.his\n-H x%ZARVEL_E2E_DIR%/form.his\n" +
                                  FORM.substr(FORM.find("format")));
        dir.write("x/keep", "");
        RunOptions o = in_dir(dir);
        if (set_empty) o.env.push_back({"ZARVEL_E2E_DIR", ""});
        RunResult r = e2e::run(o, {"v", RUN, ESC});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "echo v\n");
        EXPECT_NE(r.err.find("the history is not saved: %ZARVEL_E2E_DIR% is unset or empty"), std::string::npos)
            << r.err;
        EXPECT_FALSE(dir.exists("x/form.his"));
    }
}

// Without a person there is no message row: what the form would say there
// about its history file goes to standard error.
TEST(HistorySessions, WithoutAPersonTheHistoryNoticesGoToStandardError) {
    struct Case {
        const char* name;
        std::string script;
        std::string history;
        std::string told;
    };
    const std::string FORM_ONLY = FORM.substr(FORM.find("format"));
    const std::vector<Case> cases = {
        {"not read whole", FORM, ">1h" + entry("old") + "\t\"mid\n",
         "zarvel: history form.his line 2 not read: string not closed; the file is kept as form.his.bad\n"},
        {"an unset variable", "-I? x%ZARVEL_E2E_DIR%/form.his\n-H x%ZARVEL_E2E_DIR%/form.his\n" + FORM_ONLY, "",
         "zarvel: the history is not saved: %ZARVEL_E2E_DIR% is unset or empty\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("form.zvl", c.script);
        if (!c.history.empty()) dir.write("form.his", c.history);
        RunOptions o = in_dir(dir);
        o.args = {"--batch", "--set", "1=v", "form"};
        o.pipe_stdin = true;
        o.no_terminal = true;
        o.pipe_stderr = true;
        RunResult r = e2e::run(o);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "echo v\n");
        EXPECT_EQ(r.err, c.told);
    }
}
