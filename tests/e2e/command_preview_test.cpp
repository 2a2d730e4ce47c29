// The command preview as a person sees it in a terminal emulator (tmux):
// the command lines Return would build, on the last row or a row the form
// names, kept up to date while typing; and as bytes under a pseudo-terminal:
// one write per key, and nothing written for it without the option.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/tmux_screen.h"

namespace {

using namespace e2e::keys;

using e2e::RunOptions;
using e2e::TempDir;
using e2e::TmuxOptions;
using e2e::TmuxScreen;

// The form in `dir`, run in a UTF-8 locale in a window of the given size.
TmuxOptions form_window(const TempDir& dir, const std::string& script, int columns, int rows,
                        const std::vector<std::string>& words = {"form"}) {
    dir.write("form.zvl", script);
    TmuxOptions o;
    o.columns = columns;
    o.rows = rows;
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}, {"LC_ALL", "C.UTF-8"}, {"ZARVELWIDE", ""}};
    o.args = words;
    return o;
}

bool row_is(TmuxScreen& t, int n, const std::string& text) {
    return t.wait_until([&](const std::vector<std::string>& rows) {
        return static_cast<int>(rows.size()) >= n && rows[n - 1] == text;
    }, 3000);
}

const std::string NAME_FORM =
    "-w\n"
    "format\n"
    " Name  >1>>>>>>>>>>>>>>>>>>>\n"
    " Dir   >2>>>>>>>>>>>>>>>>>>>\n"
    ".\n"
    ">1 'Ada'\n"
    "output\n"
    "echo >1 to >2 run >0 %1\n"
    ".\n";

TEST(CommandPreview, FollowsTheValuesWhileTypingAndLeavesTheCursorInTheField) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    TmuxScreen t(form_window(dir, NAME_FORM, 60, 10, {"form", "now"}));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(row_is(t, 10, "$ echo Ada to  run 1 now")) << t.screen();
    EXPECT_EQ(t.cursor(), std::make_pair(8, 1)) << "the cursor is at the start of field 1";

    t.type("Lovelace ");
    ASSERT_TRUE(row_is(t, 10, "$ echo Lovelace Ada to  run 1 now")) << t.screen();
    EXPECT_EQ(t.cursor(), std::make_pair(17, 1));
    t.type(NEXT + "/tmp/a b");  // a value with a blank, as it is sent
    ASSERT_TRUE(row_is(t, 10, "$ echo Lovelace Ada to /tmp/a b run 1 now")) << t.screen();
    EXPECT_EQ(t.cursor(), std::make_pair(16, 2));
    t.type(CLEAR);  // a command of the form, not of the editor
    ASSERT_TRUE(row_is(t, 10, "$ echo Lovelace Ada to  run 1 now")) << t.screen();

    // The next showing: the defaults again, and the run counter as the next
    // run will use it.
    t.type(RUN);
    ASSERT_TRUE(row_is(t, 10, "$ echo Ada to  run 2 now")) << t.screen();
    EXPECT_EQ(t.row(1), " Name  Ada");
    EXPECT_EQ(t.cursor(), std::make_pair(8, 1));
}

TEST(CommandPreview, SeveralLinesAreJoinedAsTheyWillBeSent) {
    ASSERT_TRUE(e2e::tmux_available());
    struct {
        const char* options;
        std::string want;
    } cases[] = {
        // Write mode: an output line ending in a backslash goes on with the
        // next; three lines are written.
        {"-w", "$ echo x ; ls -l ; pwd"},
        // Run mode: every output line is a command of its own.
        {"-Pw", "$ echo x ; ls  ; -l ; pwd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        TempDir dir;
        TmuxScreen t(form_window(dir,
                                 std::string(c.options) +
                                     "\nformat\nValue >1>>>>>\n.\n>1 'x'\noutput\necho >1\nls \\\n-l\npwd\n.\n",
                                 60, 8));
        ASSERT_TRUE(t.ok());
        EXPECT_TRUE(row_is(t, 8, c.want)) << t.screen();
    }
}

// The preview is the line the run writes, byte for byte: values quoted
// for the shell where the form asks for it.
TEST(CommandPreview, ShowsTheQuotingTheRunWillWrite) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    TmuxScreen t(form_window(dir,
                             "-qw -f out.txt\nformat\nName >1>>>>>>>>>>>>>>>>>>>>\n.\n"
                             "output\necho >1 %1\n.\n",
                             60, 6, {"form", "two words"}));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(row_is(t, 6, "$ echo '' 'two words'")) << t.screen();
    t.type("it's $(id)");
    const std::string shown = "$ echo 'it'\\''s $(id)' 'two words'";
    ASSERT_TRUE(row_is(t, 6, shown)) << t.screen();
    t.type(RUN_EXIT);
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status)) << t.screen();
    EXPECT_EQ("$ " + dir.read("out.txt"), shown + "\n");
}

// A line the run would refuse (over the system's limit on a command) is
// a short notice; the refused run's message keeps the last row until the
// command changes.
TEST(CommandPreview, ALineTheRunWouldRefuseIsANotice) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    TmuxOptions o = form_window(dir,
                                "-Pw\nformat\nValue >1>>>>>>>>>\n.\noutput\ntouch ran\n"
                                ": %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% "
                                "%BIG% %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% %BIG% >1\n.\n",
                                80, 8);
    o.env.push_back({"BIG", std::string(10000, 'b')});
    o.env.push_back({"LC_ALL", "C"});  // messages in English
    TmuxScreen t(o);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(row_is(t, 8, "$ touch ran ; (command line 2 is too long: 200022 bytes)")) << t.screen();
    t.type("kept");
    ASSERT_TRUE(row_is(t, 8, "$ touch ran ; (command line 2 is too long: 200026 bytes)")) << t.screen();
    t.type(RUN);
    ASSERT_TRUE(row_is(t, 8, "command line 2 is too long: 200026 bytes")) << t.screen();
    t.type(RIGHT);  // a key that changes nothing
    EXPECT_FALSE(row_is(t, 8, "$ touch ran ; (command line 2 is too long: 200026 bytes)")) << t.screen();
    t.type("x");
    ASSERT_TRUE(row_is(t, 8, "$ touch ran ; (command line 2 is too long: 200027 bytes)")) << t.screen();
    EXPECT_FALSE(dir.exists("ran"));
}

// A completion's listing takes the last row; the preview keeps off it and
// comes back, whole, when the listing goes.
TEST(CommandPreview, GivesTheLastRowToACompletionListing) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    dir.write("alpha", "");
    dir.write("alpine", "");
    TmuxScreen t(form_window(dir, "-k 29 I -w\nformat\nFile >1>>>>>>>>>>\n.\noutput\nls >1\n.\n", 40, 6));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(row_is(t, 6, "$ ls")) << t.screen();
    t.type("al\t");
    ASSERT_TRUE(row_is(t, 6, "alpha  alpine")) << t.screen();
    EXPECT_EQ(t.row(1), "File alp");
    t.type("\t");  // the first name: the command changes, the listing stays
    ASSERT_TRUE(t.wait_for("File alpha")) << t.screen();
    EXPECT_EQ(t.row(6), "alpha  alpine");
    t.type("X");
    ASSERT_TRUE(row_is(t, 6, "$ ls alphaX")) << t.screen();
    EXPECT_EQ(t.cursor(), std::make_pair(12, 1));
}

// In a 40-column window the preview is cut at the edge with an ellipsis
// and never wraps; a form wider than the window keeps its message on the
// last row until the command line changes.
TEST(CommandPreview, CutAtTheEdgeOfANarrowWindow) {
    ASSERT_TRUE(e2e::tmux_available());
    struct {
        const char* locale;
        std::string first, typed;  // the last row at the start, after an x
    } cases[] = {
        // "…" takes two columns of the form, as every character outside
        // ASCII does; the terminal draws it in one and a blank.
        {"C.UTF-8", "$ rsync -av --delete /usr/local/share/\xE2\x80\xA6",
         "$ rsync -av --delete x/usr/local/share\xE2\x80\xA6"},
        // Nothing is converted: the terminal may know only ASCII.
        {"C", "$ rsync -av --delete /usr/local/share...", "$ rsync -av --delete x/usr/local/shar..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        TempDir dir;
        TmuxOptions o = form_window(dir,
                                    "-w\nformat\nPath >1>>>>>>>>>>>>>>>>>>>>>>>>\n.\n"
                                    ">1 '/usr/local/share/doc'\n"
                                    "output\nrsync -av --delete >1 /backup/of/the/whole/disk\n.\n",
                                    40, 8);
        o.env.push_back({"LC_ALL", c.locale});
        TmuxScreen t(o);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(row_is(t, 8, c.first)) << t.screen();
        EXPECT_EQ(t.row(7), "") << "nothing wrapped onto the row above";
        t.type("x");
        ASSERT_TRUE(row_is(t, 8, c.typed)) << t.screen();
    }

    TempDir wide;
    TmuxScreen w(form_window(wide,
                             "-w\nformat\nA form line that is wider than the window, >1>>>\n.\n"
                             "output\necho >1\n.\n",
                             40, 8));
    ASSERT_TRUE(w.ok());
    // Too narrow for the sentence: the two sizes (48×1 and 40×8).
    ASSERT_TRUE(w.wait_for("48\xC3\x97" "1 > 40\xC3\x97" "8")) << w.screen();
    EXPECT_EQ(w.screen().find("$ echo"), std::string::npos) << w.screen();
    w.type("y");
    EXPECT_TRUE(row_is(w, 8, "$ echo y")) << w.screen();
}

TEST(CommandPreview, OnTheRowTheFormNames) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    TmuxScreen t(form_window(dir,
                             "-w 3\nformat\nFile >1>>>>>>>>>\nTo   >2>>>>>>>>>\n\n"
                             "Return: copy\n.\n>1 'a.txt'\noutput\ncp >1 >2\n.\n",
                             40, 6));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(row_is(t, 3, "$ cp a.txt")) << t.screen();
    t.type(NEXT + "b");
    ASSERT_TRUE(row_is(t, 3, "$ cp a.txt b")) << t.screen();
    EXPECT_EQ(t.row(4), "Return: copy");
    EXPECT_EQ(t.row(6), "") << "nothing on the last row";
}

// A form as tall as the window has no free last row: with w it gets no
// preview, and its last line stays.
TEST(CommandPreview, AFormThatFillsTheWindowKeepsItsLastLine) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    TmuxScreen t(form_window(dir,
                             "-w\nformat\nFile >1>>>>>>>>>\n\n\nLast line\n.\noutput\ncat >1\n.\n",
                             40, 4));
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("Last line")) << t.screen();
    t.type("abc");
    ASSERT_TRUE(t.wait_for("File abc")) << t.screen();
    EXPECT_EQ(t.row(4), "Last line");
    EXPECT_EQ(t.screen().find("$ cat"), std::string::npos) << t.screen();
}

// The system calls of a run under strace: which writes to the screen (fd 2)
// came between two reads of a key (fd 0).
std::vector<int> writes_per_key(const std::string& log) {
    std::vector<int> counts;
    std::istringstream in(log);
    std::string line;
    bool reading = false;
    while (std::getline(in, line)) {
        std::size_t call = line.find_first_not_of("0123456789 ");
        if (call == std::string::npos) continue;
        std::string rest = line.substr(call);
        if (rest.rfind("read(0,", 0) == 0 && rest.find(" = 0") == std::string::npos &&
            rest.find(" = -1") == std::string::npos) {
            counts.push_back(0);
            reading = true;
        } else if (rest.rfind("write(2,", 0) == 0 && reading) {
            ++counts.back();
        }
    }
    return counts;
}

TEST(CommandPreviewBytes, EachKeyIsStillOneWrite) {
    TempDir dir;
    dir.write("form.zvl", NAME_FORM);
    RunOptions o;
    o.program = "/usr/bin/strace";
    o.args = {"-qq", "-e", "trace=read,write", "-e", "signal=none", "-o", dir.file("calls"), ZARVEL_BINARY, "form", "now"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    // A terminal that does not answer the start-up queries: every read of
    // the keyboard is a key then.
    o.answer = RunOptions::Answer::None;
    e2e::Session s(o);
    ASSERT_TRUE(s.wait_for_err("Dir")) << s.err_so_far();
    for (const std::string& key : std::vector<std::string>{"a", "b", NEXT, "c", CLEAR}) s.type(key, 100);
    s.type(ESC, 100);
    e2e::RunResult r = s.finish();
    ASSERT_EQ(r.status, 255) << r.err;
    ASSERT_NE(r.err.find("\x1b[25;1H$ echo Ada to  run 1 now"), std::string::npos) << "the preview was drawn";
    std::vector<int> counts = writes_per_key(dir.read("calls"));
    ASSERT_GE(counts.size(), 5u) << dir.read("calls");
    // Every key but the last (ESC, which waits for the rest of a sequence
    // and then ends the program) is answered by exactly one write.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(counts[i], 1) << "key " << i << "\n" << dir.read("calls");
}

// One event, one write: a key, a field move, a paste and a resize each
// reach the terminal in a single write, however much they change.
TEST(ScreenWrites, OneWritePerEvent) {
    TempDir dir;
    dir.write("form.zvl", NAME_FORM);
    RunOptions o;
    o.program = "/usr/bin/strace";
    o.args = {"-qq", "-s", "2000", "-e", "trace=read,write", "-e", "signal=none", "-o", dir.file("calls"), ZARVEL_BINARY, "form", "now"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    o.answer = RunOptions::Answer::None;
    e2e::Session s(o);
    ASSERT_TRUE(s.wait_for_err("Dir")) << s.err_so_far();
    s.type("a", 100);
    s.type(NEXT, 100);
    s.type("\x1b[200~pasted text\x1b[201~", 100);
    s.resize(20, 60);
    s.type("b", 100);
    s.type(ESC, 100);
    e2e::RunResult r = s.finish();
    ASSERT_EQ(r.status, 255) << r.err;
    // After the first key: each write follows a read (of a key, or of the
    // wake-up pipe for the resize) with no second write before the next.
    std::istringstream in(dir.read("calls"));
    std::string line;
    bool started = false, wrote = false;
    int writes = 0, doubled = 0;
    while (std::getline(in, line)) {
        std::size_t call = line.find_first_not_of("0123456789 ");
        if (call == std::string::npos) continue;
        std::string rest = line.substr(call);
        if (rest.rfind("read(", 0) == 0 && rest.find(" = -1") == std::string::npos) {
            started = started || rest.rfind("read(0,", 0) == 0;
            wrote = false;
        } else if (started && rest.rfind("write(2,", 0) == 0) {
            if (wrote) ++doubled;
            wrote = true;
            ++writes;
        }
    }
    EXPECT_EQ(doubled, 0) << dir.read("calls");
    // a, the move, the paste, the resize, b; then the end (the form taken off).
    EXPECT_EQ(writes, 6) << dir.read("calls");
}

// Without w the screen gets no byte of a preview: the paintings and the
// end are as they always were, and each key writes what it changed.
TEST(CommandPreviewBytes, WithoutTheOptionEveryByteIsAsBefore) {
    TempDir dir;
    dir.write("form.zvl",
              "format\n Name  >1>>>>>>>>>\n Dir   >2>>>>>>>>>\n.\n>1 'Ada'\noutput\necho >1 to >2\n.\n");
    RunOptions o;
    o.args = {"form"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}};
    e2e::RunResult r = e2e::run(o, {"ab", NEXT, "c", CLEAR, RUN, ESC});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "echo abAda to \n");
    const std::string before =
        "\x1b[?u\x1b[?2026$p\x1b[c"                        // what the terminal can do
        "\x1b[?2004h"                                      // pasted text marked
        "\x1b[2J\x1b[H\x1b[m\x1b[1;1H Name             \x1b[2;1H Dir              "
        "\x1b[m\x1b[1;8HAda        \x1b[2;8H           "
        "\x1b[1;8H"                                       // field 1 entered
        "aAda\x1b[1;9H"                                   // a
        "bAda\x1b[1;10H"                                  // b
        "\x1b[2;8H"                                       // field 2 entered
        "c"                                               // c
        "\b\x1b[K "                                        // cleared, the cursor where it was
        "\x1b[?2004l\x1b[2J\x1b[H"                        // the run
        "\x1b[?2004h"
        "\x1b[2J\x1b[H\x1b[m\x1b[1;1H Name             \x1b[2;1H Dir              "
        "\x1b[m\x1b[1;8HAda        \x1b[2;8H           \x1b[1;8H"
        "\x1b[?2004l\x1b[2J\x1b[H\x1b[m";                 // ESC
    EXPECT_EQ(r.err, before);
}

}  // namespace
