// Pasting under a real terminal: the form turns bracketed paste on while it
// is shown and off at every ending; text the terminal brackets is typed
// into the current field (line breaks and tabs as blanks) and never runs
// the form, leaves or switches a field.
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
using e2e::TmuxScreen;

const std::string PASTE_ON = "\x1b[?2004h";
const std::string PASTE_OFF = "\x1b[?2004l";

// What a terminal sends for pasted text while bracketed paste is on.
std::string pasted(const std::string& text) { return "\x1b[200~" + text + "\x1b[201~"; }

// A text field of width 12, a number field of width 6 and a selection
// field; the command shows the three values.
const std::string FORM =
    "format\n"
    "T >1>>>>>>>>>>\n"
    "N >2>>>>\n"
    "S >3>>>>>\n"
    ".\n"
    ">2n\n"
    ">3s 1 'Yes' 'y' 'No' 'n'\n"
    "output\n"
    "echo [>1] [>2] [>3]\n"
    ".\n";

RunResult run_form(const std::vector<std::string>& keys, const std::string& locale = "") {
    TempDir dir;
    dir.write("form.zvl", FORM);
    RunOptions o;
    o.args = {"form"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    if (!locale.empty()) o.env.push_back({"LC_ALL", locale});
    RunResult r = e2e::run(o, keys);
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.mode_restored);
    return r;
}

// Whether the screen turns bracketed paste on and its last word on it is off.
bool paste_mode_on_then_off(const std::string& screen) {
    std::size_t on = screen.find(PASTE_ON);
    std::size_t off = screen.rfind(PASTE_OFF);
    return on != std::string::npos && off != std::string::npos && off > screen.rfind(PASTE_ON);
}

}  // namespace

TEST(Paste, TextGoesIntoTheFieldWithBlanksForLineBreaksAndNeverRuns) {
    // One run, by the key after the paste: its line breaks are no Return.
    RunResult r = run_form({pasted("a\nb\tc"), RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo [a b c] [] [y]\n");
    EXPECT_TRUE(paste_mode_on_then_off(r.err)) << ::testing::PrintToString(r.err);
    // A terminal's own line breaks (CR) and a paste split across writes.
    RunResult parts = run_form({"\x1b[200~one\r", "two\r\x1b[201~", ESC});
    EXPECT_EQ(parts.status, 255);  // quit without a run
    EXPECT_EQ(parts.out, "");
}

// A paste ends at its end bracket only: a pause inside it, longer than any
// wait of the key reader, leaves the line breaks and control bytes after it
// text, so they never run the form.
TEST(Paste, APauseInsideDoesNotEndIt) {
    TempDir dir;
    dir.write("form.zvl", FORM);
    RunOptions o;
    o.args = {"form"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    e2e::Session s(o);
    s.type("\x1b[200~rm -rf x");
    s.type("\r\x11y\r\x1b[201~", 1300);
    s.type(RUN_EXIT);
    RunResult r = s.finish();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo [rm -rf x y] [] [y]\n");
}

TEST(Paste, EachFieldKindKeepsWhatTypingWouldGiveIt) {
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::string out;
    };
    const std::vector<Case> cases = {
        // Longer than the field: filled to its width.
        {"long text", {pasted("abcdefghijklmnopq\r"), RUN_EXIT}, "echo [abcdefghijkl] [] [y]\n"},
        {"into the middle", {"ad", LEFT, pasted("bc"), RUN_EXIT}, "echo [abcd] [] [y]\n"},
        // A number field takes digits, a point and signs, up to its width.
        {"number", {NEXT, pasted("1,234.5 kg\n"), RUN_EXIT}, "echo [] [1234.5] [y]\n"},
        {"long number", {NEXT, pasted("12345678"), RUN_EXIT}, "echo [] [123456] [y]\n"},
        // A selection is no text: the initial of No in the paste chooses nothing.
        {"selection", {NEXT, NEXT, pasted("No"), RUN_EXIT}, "echo [] [] [y]\n"},
    };
    for (const Case& c : cases) {
        RunResult r = run_form(c.keys);
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

// Nothing is cut silently: the bell rings and the last row says how many
// bytes of the value and the paste are not in the field.
TEST(Paste, WhatDoesNotFitRingsTheBellAndIsCountedOnTheLastRow) {
    struct {
        std::vector<std::string> keys;
        std::string out;
        std::string left_out;  // "": all of it fits
    } cases[] = {
        {{pasted("abcdefghijklmnopq"), RUN_EXIT}, "echo [abcdefghijkl] [] [y]\n", "5"},
        {{"abcdefghij", LEFT, LEFT, pasted("xyz"), RUN_EXIT}, "echo [abcdefghxyzi] [] [y]\n", "1"},
        {{pasted("abcdefghijkl"), RUN_EXIT}, "echo [abcdefghijkl] [] [y]\n", ""},
        // A number field: the digits beyond its width are counted; what no
        // number holds (a comma, a unit) is not.
        {{NEXT, pasted("12345678"), RUN_EXIT}, "echo [] [123456] [y]\n", "2"},
        {{NEXT, pasted("-1,234.5 kg"), RUN_EXIT}, "echo [] [-1234.] [y]\n", "1"},
        {{NEXT, pasted("1,234.5 kg"), RUN_EXIT}, "echo [] [1234.5] [y]\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        RunResult r = run_form(c.keys);
        EXPECT_EQ(r.out, c.out);
        std::string said = e2e::shipped_message(306);
        ASSERT_NE(said.find("%s"), std::string::npos) << said;
        std::size_t at = said.find("%s");
        std::string shown = said.substr(0, at) + c.left_out + said.substr(at + 2);
        EXPECT_EQ(r.err.find(shown) != std::string::npos, !c.left_out.empty()) << ::testing::PrintToString(r.err);
        EXPECT_EQ(r.err.find(said.substr(0, at)) != std::string::npos, !c.left_out.empty());
        EXPECT_EQ(r.err.find('\a') != std::string::npos, !c.left_out.empty());
    }
}

// The kill list's paste (Tab) into a narrower field says so too.
TEST(Paste, AKillListEntryWiderThanTheFieldIsCountedOnTheLastRow) {
    TempDir dir;
    dir.write("form.zvl", "format\nW >1>>>>>>>>>>\nN >2>>\n.\noutput\necho [>1] [>2]\n.\n");
    RunOptions o;
    o.args = {"form"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    const std::string COPY = "\x0b", PASTE = "\t";
    RunResult r = e2e::run(o, {"abcdefgh", COPY, NEXT, PASTE, RUN_EXIT});
    EXPECT_EQ(r.out, "echo [abcdefgh] [abcd]\n");
    std::string said = e2e::shipped_message(306);
    std::size_t at = said.find("%s");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(r.err.find(said.substr(0, at) + "4" + said.substr(at + 2)), std::string::npos)
        << ::testing::PrintToString(r.err);
    EXPECT_NE(r.err.find('\a'), std::string::npos);
    // What fits is said nothing of.
    RunResult fits = e2e::run(o, {"abc", COPY, NEXT, PASTE, RUN_EXIT});
    EXPECT_EQ(fits.out, "echo [abc] [abc]\n");
    EXPECT_EQ(fits.err.find(said.substr(0, at)), std::string::npos);
}

TEST(Paste, JapaneseIsConvertedFromTheLocale) {
    // UTF-8: nichi hon, a line break, go.
    RunResult r = run_form({pasted("\xe6\x97\xa5\xe6\x9c\xac\n\xe8\xaa\x9e"), RUN_EXIT}, "C.UTF-8");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo [\xe6\x97\xa5\xe6\x9c\xac \xe8\xaa\x9e] [] [y]\n");
}

// The terminal keeps marking pastes only while the form is shown: off
// before the commands run and on again with the next showing.
TEST(Paste, ModeIsOffWhileCommandsRun) {
    TempDir dir;
    dir.write("form.zvl", "-P\n" + FORM);
    RunOptions o;
    o.args = {"form"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    RunResult r = e2e::run(o, {"x", RUN, ESC});
    EXPECT_EQ(r.status, 0);
    const std::string echoed = "% echo [x] [] [y]\n";
    std::size_t run = r.err.find(echoed);
    ASSERT_NE(run, std::string::npos) << ::testing::PrintToString(r.err);
    std::size_t off = r.err.rfind(PASTE_OFF, run);
    ASSERT_NE(off, std::string::npos);
    EXPECT_LT(r.err.rfind(PASTE_ON, run), off);
    EXPECT_NE(r.err.find(PASTE_ON, run), std::string::npos);  // the form again
    EXPECT_TRUE(paste_mode_on_then_off(r.err));
}

TEST(Paste, TmuxPasteOfTwoLinesGivesOneValueAndNoRun) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    dir.write("form.zvl",
              "-f out.txt\n"
              "format\n"
              "Run >0> T >1>>>>>>>>>>>>>>>>>>>>>>\n"
              ".\n"
              "output\n"
              "echo [>1]\n"
              ".\n");
    TmuxScreen t(e2e::shell_around(dir.path(), {"form"}));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("Run"));
    t.tmux({"set-buffer", "-b", "two", "line one\nline two"});
    t.tmux({"paste-buffer", "-p", "-b", "two"});
    ASSERT_TRUE(t.wait_for("line one line two")) << t.screen();
    EXPECT_EQ(t.row(1), "Run   1 T line one line two") << t.screen();
    t.type(RUN_EXIT);
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status)) << t.screen();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("out.txt"), "echo [line one line two]\n");
}
