// A window smaller than the form, seen in tmux: the message row says so
// whole and readable, in any width, and gives its row back when the window
// grows.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/tmux_screen.h"

namespace {

using e2e::TempDir;
using e2e::TmuxScreen;

const std::string TIMES = "\xC3\x97";  // ×

// Six rows, 92 columns; the first field is on the last row, where the
// window has its message row.
const char* const FORM =
    "-w\n"
    "format\n"
    "A form of six rows\n"
    "row 2 ...................................................................................end\n"
    "row 3\n"
    "row 4\n"
    "row 5\n"
    "Name  >1>>>>>>>>>>>>>>>>>>\n"
    ".\n"
    ">1 'Ada'\n"
    "output\n"
    "echo >1\n"
    ".\n";

TEST(SmallWindow, TheMessageRowSaysItWholeAndGivesTheRowBack) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    dir.write("six.zvl", FORM);
    e2e::TmuxOptions o;
    o.columns = 80;
    o.rows = 6;
    o.args = {"six"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}, {"LC_ALL", "C.UTF-8"}, {"LANGUAGE", ""}, {"LC_MESSAGES", "C"}};
    TmuxScreen t(o);
    ASSERT_TRUE(t.ok());
    struct {
        int columns, rows;
        std::string message;  // the last row
    } cases[] = {
        // Not drawn over by the field on that row.
        {80, 6, "the form needs 92" + TIMES + "6; the window is 80" + TIMES + "6"},
        // Too narrow for the sentence: the sizes alone, not cut.
        {40, 6, "92" + TIMES + "6 > 40" + TIMES + "6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        t.resize(c.columns, c.rows);
        ASSERT_TRUE(t.wait_until([&](const std::vector<std::string>& rows) {
            return rows.size() == static_cast<std::size_t>(c.rows) && rows.back() == c.message;
        })) << t.screen();
        // Typing into the field under it changes nothing of it.
        t.type("x\x08");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(t.row(c.rows), c.message);
    }
    // Room again: the preview is back on the last row without a key.
    t.resize(100, 10);
    ASSERT_TRUE(t.wait_until([](const std::vector<std::string>& rows) {
        return rows.size() == 10 && rows[9] == "$ echo Ada";
    })) << t.screen();
    EXPECT_EQ(t.row(6), "Name  Ada");
}

}  // namespace

namespace {

// The column (from 1) where `c` is shown on a row of UTF-8 text whose
// characters each take one column.
int shown_column(const std::string& row, char c) {
    int column = 1;
    for (char b : row) {
        if (b == c) return column;
        if ((b & 0xC0) != 0x80) ++column;
    }
    return 0;
}

// A tab's stop is an alignment point like a field's column: text after it
// keeps its column whatever the terminal draws before it (é takes two
// columns in the form and one on the screen).
TEST(TabStops, TextAfterATabKeepsItsColumnAfterANarrowCharacter) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    dir.write("tabs.zvl", "format\nab\t|\n\xC3\xA9\t|\n\xC3\xA9\xC3\xA9x\t|\nName >1>>>\n.\noutput\necho >1\n.\n");
    e2e::TmuxOptions o;
    o.columns = 40;
    o.rows = 8;
    o.args = {"tabs"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}, {"LC_ALL", "C.UTF-8"}};
    TmuxScreen t(o);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("Name")) << t.screen();
    EXPECT_EQ(shown_column(t.row(1), '|'), 5) << t.screen();
    EXPECT_EQ(shown_column(t.row(2), '|'), 5) << t.screen();
    EXPECT_EQ(shown_column(t.row(3), '|'), 9) << t.screen();
}

}  // namespace
