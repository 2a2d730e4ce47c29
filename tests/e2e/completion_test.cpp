// File-name completion on Tab (k 29 I) in text fields, in a directory
// holding alpha, alpine/ (with inner), "beta 1" and 日本語.txt; and a field
// wider than the window scrolling sideways, as tmux shows both.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

namespace fs = std::filesystem;

const std::string TAB = "\t";
const std::string NIHONGO = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt";  // 日本語.txt
const std::string NICHI = "\xE6\x97\xA5";                                // 日

// A wide field, a field of four columns, and a selection that can be typed
// into; Tab completes.
const std::string FORM =
    "-k 29 I\n"
    "format\n"
    "Path  >1>>>>>>>>>>>>>>>>>>>>>>>>>\n"
    "Tiny  >2>>\n"
    "Pick  >3>>>>>>>>>>>>>>>\n"
    ".\n"
    ">3x 'one' '1' 'two' '2'\n"
    "output\n"
    "echo [>1] [>2] [>3]\n"
    ".\n";

// The names to complete, in `dir`/files (the script lies beside them, out
// of their way); the home directory holds a copy of them.
void make_names(const std::string& dir) {
    for (const std::string& names : {dir + "/files", dir + "/home"}) {
        fs::create_directories(names + "/alpine");
        for (const std::string& name : {std::string("alpha"), std::string("beta 1"), NIHONGO, std::string("alpine/inner")})
            std::ofstream(names + "/" + name) << "x";
    }
}

RunOptions in_names(const TempDir& dir) {
    dir.write("form.zvl", FORM);
    make_names(dir.path());
    RunOptions o;
    o.args = {"form"};
    o.cwd = dir.path() + "/files";
    o.env = {{"ZARVELPATH", dir.path()}, {"HOME", dir.path() + "/home"}, {"LC_ALL", "C.UTF-8"}};
    return o;
}

std::string message(int number, const std::string& word) {
    std::string text = e2e::shipped_message(number);
    std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, word);
    return text;
}

// Ctrl-Q: the commands built and the form left; the exit status, or -1.
int leave_with_run(TmuxScreen& t) {
    t.type(RUN_EXIT);
    int status = -1;
    return t.wait_exit(status) ? status : -1;
}

}  // namespace

TEST(Completion, TabCompletesTheWordBeforeTheCursor) {
    const std::string PICK_TYPING = "\x16";  // Ctrl-V: type into the selection
    struct {
        const char* what;
        std::vector<std::string> keys;
        std::string line;  // the command line built
    } cases[] = {
        {"a lone file", {"alph", TAB}, "echo [alpha] [] [1]"},
        {"a lone directory gets its slash", {"alpi", TAB}, "echo [alpine/] [] [1]"},
        {"then the names inside it", {"alpi", TAB, TAB}, "echo [alpine/inner] [] [1]"},
        {"several: their common beginning", {"a", TAB}, "echo [alp] [] [1]"},
        {"a second Tab steps to the first name", {"a", TAB, TAB}, "echo [alpha] [] [1]"},
        {"and on to the next", {"a", TAB, TAB, TAB}, "echo [alpine/] [] [1]"},
        {"past the last, the first again", {"a", TAB, TAB, TAB, TAB}, "echo [alpha] [] [1]"},
        {"a key between starts afresh", {"a", TAB, TAB, "/", TAB}, "echo [alpha/] [] [1]"},
        {"a name with a blank", {"b", TAB}, "echo [beta 1] [] [1]"},
        {"the word starts after the last blank", {"cp b", TAB}, "echo [cp beta 1] [] [1]"},
        {"the middle of the value", {"al x", LEFT, LEFT, TAB}, "echo [alp x] [] [1]"},
        {"~/ stays as typed", {"~/alpi", TAB, TAB}, "echo [~/alpine/inner] [] [1]"},
        {"~ alone is home", {"~", TAB, "be", TAB}, "echo [~/beta 1] [] [1]"},
        {"a Japanese name", {NICHI, TAB}, "echo [" + NIHONGO + "] [] [1]"},
        {"a selection being typed into", {NEXT, NEXT, PICK_TYPING, CLEAR, "be", TAB}, "echo [] [] [beta 1]"},
        {"no match changes nothing", {"zz", TAB}, "echo [zz] [] [1]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::vector<std::string> keys = c.keys;
        keys.push_back(RUN_EXIT);
        RunResult r = e2e::run(in_names(dir), keys);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.line + "\n");
    }
}

TEST(Completion, NoMatchRingsTheBellAndSeveralAreListedOnTheLastRow) {
    TempDir dir;
    RunResult none = e2e::run(in_names(dir), {"zz", TAB, RUN_EXIT});
    EXPECT_NE(none.err.find('\a'), std::string::npos);
    RunResult several = e2e::run(in_names(dir), {"a", TAB, RUN_EXIT});
    EXPECT_EQ(several.err.find('\a'), std::string::npos);
    EXPECT_NE(several.err.find("\x1b[25;1Halpha  alpine/"), std::string::npos) << several.err;
}

// Nothing is cut silently: what does not fit is said on the message row.
TEST(Completion, ANameTooLongForTheFieldIsInsertedAsFarAsItFitsAndSaidSo) {
    TempDir dir;
    RunResult r = e2e::run(in_names(dir), {NEXT, "alp", TAB, TAB, TAB, RUN_EXIT});
    EXPECT_EQ(r.out, "echo [] [alpi] [1]\n");
    // Said for alpha, then for alpine/: only the end of the row changes.
    std::size_t alpha = r.err.find(message(303, "alpha"));
    ASSERT_NE(alpha, std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ine/", alpha), std::string::npos) << r.err;
    // Where it fits, nothing is said.
    RunResult fits = e2e::run(in_names(dir), {"alph", TAB, RUN_EXIT});
    EXPECT_EQ(fits.out, "echo [alpha] [] [1]\n");
    EXPECT_EQ(fits.err.find(message(303, "alpha")), std::string::npos);
}

// A completion inserts what typing the name would: a character that does
// not fit is skipped and what fits after it goes in, in UTF-8 and with
// Shift-JIS names in the C locale alike; the bell rings for what is left out.
TEST(Completion, InsertsWhatTypingTheNameWouldGive) {
    struct Encoding {
        const char* locale;
        std::string nichi, hon, go, higashi, kyo, to;  // 日 本 語 東 京 都
    };
    const Encoding encodings[] = {
        {"C.UTF-8", "\xE6\x97\xA5", "\xE6\x9C\xAC", "\xE8\xAA\x9E", "\xE6\x9D\xB1", "\xE4\xBA\xAC", "\xE9\x83\xBD"},
        {"C", "\x93\xFA", "\x96\x7B", "\x8C\xEA", "\x93\x8C", "\x8B\x9E", "\x93\x73"},
    };
    for (const Encoding& e : encodings) {
        SCOPED_TRACE(e.locale);
        TempDir dir;
        // Fields of 5, 5, 4 and 7 bytes.
        dir.write("form.zvl",
                  "-k 29 I\nformat\nA >1>>> B >2>>> C >3>> D >4>>>>>\n.\noutput\necho [>1] [>2] [>3] [>4]\n.\n");
        fs::create_directories(dir.path() + "/files/d");
        for (const std::string& name : {e.nichi + e.hon + e.go, e.higashi + e.kyo + e.to, "x" + e.nichi + e.hon,
                                        "d/" + e.nichi + e.hon + e.go})
            std::ofstream(dir.path() + "/files/" + name + ".txt") << "x";
        RunOptions o;
        o.args = {"form"};
        o.cwd = dir.path() + "/files";
        o.env = {{"ZARVELPATH", dir.path()}, {"LC_ALL", e.locale}};
        RunResult r = e2e::run(o, {e.nichi, TAB, NEXT, e.higashi, TAB, NEXT, "x", TAB, NEXT, "d/", TAB, RUN_EXIT});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "echo [" + e.nichi + e.hon + ".] [" + e.higashi + e.kyo + ".] [x" + e.nichi + ".] [d/" +
                             e.nichi + e.hon + ".]\n");
        EXPECT_NE(r.err.find('\a'), std::string::npos);
    }
}

// In a field whose value goes in quoted, as one word, the whole value
// before the cursor is completed; a value that goes in as words (as it is,
// or >@N) is completed from its last blank.
TEST(Completion, AValueThatGoesInAsOneWordIsCompletedWhole) {
    TempDir dir;
    dir.write("form.zvl",
              "-k 29 I\nformat\nQ >1>>>>>>>>>>>>>>>>>>>\nW >2>>>>>>>>>>>>>>>>>>>\nS >3>>>>>>>>>>>>>>>>>>>\n.\n"
              "output\necho >'1 >2 >@3\n.\n");
    fs::create_directories(dir.path() + "/files/dest dir/inner");
    std::ofstream(dir.path() + "/files/alpha") << "x";
    RunOptions o;
    o.args = {"form"};
    o.cwd = dir.path() + "/files";
    o.env = {{"ZARVELPATH", dir.path()}};
    RunResult r = e2e::run(o, {"dest dir/in", TAB, NEXT, "cp alp", TAB, NEXT, "x alp", TAB, RUN_EXIT});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo 'dest dir/inner/' cp alpha x alpha\n");
}

// File names reach the terminal as characters only: a control byte in a
// name shows as '?' in the listing and in the message that the completion
// does not go in whole, so no name clears the screen or sets a title.
TEST(Completion, ControlBytesOfNamesShowAsQuestionMarks) {
    TempDir dir;
    dir.write("form.zvl", FORM);
    fs::create_directories(dir.path() + "/files");
    const std::string CLEARS = "esc\x1b[2Jx", TITLE = "esd\x1b]0;owned\x07";
    for (const std::string& name : {CLEARS, TITLE}) std::ofstream(dir.path() + "/files/" + name) << "x";
    RunOptions o;
    o.args = {"form"};
    o.cwd = dir.path() + "/files";
    o.env = {{"ZARVELPATH", dir.path()}, {"LC_ALL", "C.UTF-8"}};
    RunResult listed = e2e::run(o, {"es", TAB, RUN_EXIT});
    EXPECT_NE(listed.err.find("esc?[2Jx  esd?]0;owned?"), std::string::npos) << ::testing::PrintToString(listed.err);
    RunResult one = e2e::run(o, {"esc", TAB, RUN_EXIT});
    EXPECT_EQ(one.out, "echo [esc[2Jx] [] [1]\n");
    EXPECT_NE(one.err.find(message(303, "esc?[2Jx")), std::string::npos) << ::testing::PrintToString(one.err);
    for (const RunResult* r : {&listed, &one}) {
        EXPECT_EQ(r->err.find(CLEARS), std::string::npos);
        EXPECT_EQ(r->err.find("\x1b]0;"), std::string::npos);
    }
}

TEST(Completion, WithoutTheKeyTabStillPastes) {
    TempDir dir;
    RunOptions o = in_names(dir);
    dir.write("form.zvl", FORM.substr(FORM.find('\n') + 1));
    RunResult r = e2e::run(o, {"alph", "\x19" /* Ctrl-Y: cut */, "x", TAB, RUN_EXIT});
    EXPECT_EQ(r.out, "echo [alph] [] [1]\n");
}

// The listing on the window's last row, a form line there given back after
// it, and the message row's "… N more" in a narrow window.
TEST(Completion, TmuxShowsTheListingAndGivesTheLastRowBack) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    std::string form = "-k 29 I -f ../out.txt\nformat\nPath  >1>>>>>>>>>>>>>>>>>\n";
    for (int row = 2; row <= 9; ++row) form += "line " + std::to_string(row) + "\n";
    form += "Tab completes a file name\n.\noutput\necho >1\n.\n";
    dir.write("form.zvl", form);
    make_names(dir.path());
    TmuxOptions o;
    o.columns = 40;
    o.rows = 10;
    o.cwd = dir.path() + "/files";
    o.env = {{"ZARVELPATH", dir.path()}, {"LC_ALL", "C.UTF-8"}};
    o.args = {"form"};
    TmuxScreen t(o);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("Tab completes"));
    t.type("a");
    t.type(TAB);
    ASSERT_TRUE(t.wait_for("alpha  alpine/")) << t.screen();
    EXPECT_EQ(t.row(1), "Path  alp");
    EXPECT_EQ(t.row(10), "alpha  alpine/");
    EXPECT_EQ(t.cursor(), std::make_pair(10, 1));
    t.type(TAB);
    ASSERT_TRUE(t.wait_for("Path  alpha")) << t.screen();
    EXPECT_EQ(t.row(10), "alpha  alpine/");
    EXPECT_EQ(t.cursor(), std::make_pair(12, 1));
    t.type("!");
    ASSERT_TRUE(t.wait_for("Tab completes a file name")) << t.screen();
    EXPECT_EQ(t.row(1), "Path  alpha!");
    EXPECT_EQ(t.row(9), "line 9");
    EXPECT_EQ(t.cursor(), std::make_pair(13, 1));

    t.resize(20, 10);
    ASSERT_TRUE(t.wait_for("25\xC3\x97" "10 > 20\xC3\x97" "10")) << t.screen();  // too narrow for the sentence
    t.type("\x08\x08\x08\x08\x08\x08");  // backspace down to nothing
    t.type(TAB);
    ASSERT_TRUE(t.wait_for("more")) << t.screen();
    EXPECT_EQ(t.row(10), "alpha  \xE2\x80\xA6 3 more");  // …
    EXPECT_EQ(leave_with_run(t), 0);
    EXPECT_EQ(dir.read("out.txt"), "echo \n");
}

// A field wider than the window keeps its cursor in sight: the text shifts
// sideways, with '<' where text lies before the window's part and '>'
// where it lies after; the other fields keep their columns.
TEST(SidewaysScroll, TmuxShowsTheCursorAndTheCutEdgesOfAWideField) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    dir.write("wide.zvl",
              "-f out.txt\n"
              "format\n"
              "Path  >1>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n"
              "Next  >2>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n"
              "Num   >3>>>>>>>>>>>>>>>>>>>>>>>>>>>>\n"
              ".\n"
              ">2 'keep'\n"
              ">3n 42\n"
              "output\n"
              "echo >1 >2 >3\n"
              ".\n");
    TmuxOptions o;
    o.columns = 30;
    o.rows = 10;
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}, {"LC_ALL", "C.UTF-8"}};
    o.args = {"wide"};
    TmuxScreen t(o);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("Next  keep")) << t.screen();
    // The number is cut at the window's edge: its digits lie past it.
    EXPECT_EQ(t.row(3), "Num   " + std::string(23, ' ') + ">");
    const std::string typed = "0123456789abcdefghijklmnopqrst";
    t.type(typed);
    // 24 columns inside the window: '<', the last 22 characters, the cursor.
    ASSERT_TRUE(t.wait_for("Path  <89abcdefghijklmnopqrst")) << t.screen();
    EXPECT_EQ(t.cursor(), std::make_pair(30, 1));
    EXPECT_EQ(t.row(2), "Next  keep");
    t.press({"Home"});
    ASSERT_TRUE(t.wait_for("Path  0123456789abcdefghijklm>")) << t.screen();
    EXPECT_EQ(t.cursor(), std::make_pair(7, 1));
    t.press({"End"});
    ASSERT_TRUE(t.wait_for("Path  <89abcdefghijklmnopqrst")) << t.screen();
    // In the number field the cursor stands at its end, in sight.
    t.type(NEXT);
    t.type(NEXT);
    ASSERT_TRUE(t.wait_for("42")) << t.screen();
    EXPECT_EQ(t.row(3), "Num   " + std::string(22, ' ') + "42");
    EXPECT_EQ(t.cursor(), std::make_pair(30, 3));
    EXPECT_EQ(leave_with_run(t), 0);
    EXPECT_EQ(dir.read("out.txt"), "echo " + typed + " keep 42\n");
}
