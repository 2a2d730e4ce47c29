// A form taller than the window, seen in tmux: it scrolls with the current
// field, PgUp and PgDn move it by a window, and the message row (here the
// preview's) stays where it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/tmux_screen.h"

namespace {

using e2e::TempDir;
using e2e::TmuxScreen;

// Twenty rows; fields on rows 2, 9 and 16.
std::string tall_form() {
    std::string format;
    for (int row = 1; row <= 20; ++row) {
        std::string line = "line " + std::to_string(row);
        if (row == 2) line = "A  >1>>>>>";
        if (row == 9) line = "B  >2>>>>>";
        if (row == 16) line = "C  >3>>>>>";
        format += line + "\n";
    }
    return "-w\nformat\n" + format + ".\noutput\necho >1 >2 >3\n.\n";
}

// The window's rows 1 to 7 show rows `top` to top + 6 of the form.
bool shows_from(const std::vector<std::string>& rows, int top) {
    if (rows.size() != 8) return false;
    for (int i = 0; i < 7; ++i) {
        int row = top + i;
        const std::string& shown = rows[static_cast<std::size_t>(i)];
        bool field_row = row == 2 || row == 9 || row == 16;
        if (field_row ? shown.rfind(std::string(1, "ABC"[row / 7]) + "  ", 0) != 0
                      : shown != "line " + std::to_string(row))
            return false;
    }
    return true;
}

TEST(TallForm, ScrollsWithTheCurrentFieldAndByAWindow) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    dir.write("tall.zvl", tall_form());
    e2e::TmuxOptions o;
    o.columns = 40;
    o.rows = 8;
    o.args = {"tall"};
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}, {"LC_ALL", "C"}};
    TmuxScreen t(o);
    ASSERT_TRUE(t.ok());
    struct {
        const char* what;
        std::vector<std::string> keys;  // tmux key names
        std::string typed;
        int top;             // the form's row on the window's first
        int cursor_row;      // in the window
        std::string last;    // the window's last row
    } steps[] = {
        {"at the start: the first rows", {}, "a", 1, 2, "$ echo a"},
        {"the next field: scrolled until it shows", {"Down"}, "b", 3, 7, "$ echo a b"},
        {"PgDn: a window on", {"NPage"}, "c", 10, 7, "$ echo a b c"},
        {"PgUp: a window back", {"PPage"}, "", 3, 7, "$ echo a b c"},
        {"up to the first field", {"Up"}, "", 2, 1, "$ echo a b c"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (!s.keys.empty()) t.press(s.keys);
        if (!s.typed.empty()) t.type(s.typed);
        ASSERT_TRUE(t.wait_until([&](const std::vector<std::string>& rows) {
            return shows_from(rows, s.top) && rows[7] == s.last;
        })) << t.screen();
        EXPECT_EQ(t.cursor().second, s.cursor_row) << t.screen();
    }
    t.type("\x11");  // Ctrl-Q: run and leave
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status));
    EXPECT_EQ(status, 0);
}

}  // namespace
