// Columns as a terminal emulator (tmux) shows them in a UTF-8 locale:
// letters outside Shift-JIS that the terminal draws one column wide (ü, é)
// stay next to each other, and fields and the text after them stay in the
// columns the format block gives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/tmux_screen.h"

namespace {

using namespace e2e::keys;

using e2e::TempDir;
using e2e::TmuxOptions;
using e2e::TmuxScreen;

const std::string ZURICH = "Z\xC3\xBCrich caf\xC3\xA9";  // Zürich café

// The display column (from 1) of the byte at `at` of a UTF-8 row whose
// characters are all one column wide.
int column_of(const std::string& row, std::size_t at) {
    int column = 1;
    for (std::size_t i = 0; i < at && i < row.size(); ++i) {
        if ((row[i] & 0xC0) != 0x80) ++column;
    }
    return column;
}

// In the form, ü and é take two columns each (their Shift-JIS codes), so
// "Zürich café " takes 14 and field 1 begins in column 15; its 15 columns
// end in 29 and the bar stands in 31. Field 2 follows a narrow letter too.
const std::string FORM =
    "-f out.txt\nformat\n" + ZURICH + " >1>>>>>>>>>>>>> |\n"
    "\xC3\xA9 >2>>>>> |\n"
    ".\n"
    ">1 '" + ZURICH + "'\n"
    ">2 'ok'\n"
    "output\n"
    "echo >1\n"
    ".\n";

TEST(ScreenColumns, NarrowLettersStayTogetherAndFieldsKeepTheirColumns) {
    ASSERT_TRUE(e2e::tmux_available());
    TempDir dir;
    dir.write("form.zvl", FORM);
    TmuxOptions o;
    o.columns = 60;
    o.rows = 10;
    o.cwd = dir.path();
    o.env = {{"ZARVELPATH", dir.path()}, {"LC_ALL", "C.UTF-8"}, {"ZARVELWIDE", ""}};
    o.args = {"form"};
    TmuxScreen t(o);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(t.wait_for("|")) << t.screen();
    ASSERT_TRUE(t.wait_until([](const std::vector<std::string>& rows) {
        return rows.size() > 1 && rows[1].find('|') != std::string::npos;
    })) << t.screen();

    std::string text_row = t.row(1);
    EXPECT_EQ(text_row.rfind(ZURICH + " ", 0), 0u) << "six adjacent columns: " << text_row;
    std::size_t field = text_row.find(ZURICH, 1);
    ASSERT_NE(field, std::string::npos) << text_row;
    EXPECT_EQ(column_of(text_row, field), 15) << text_row;
    EXPECT_EQ(column_of(text_row, text_row.find('|')), 31) << text_row;
    std::string second = t.row(2);
    EXPECT_EQ(column_of(second, second.find("ok")), 4) << second;
    EXPECT_EQ(column_of(second, second.find('|')), 12) << second;

    // The cursor goes by the columns drawn: the end of the value is column 26.
    EXPECT_EQ(t.cursor(), std::make_pair(15, 1));
    t.press({"End"});
    ASSERT_TRUE(t.wait_until([&](const std::vector<std::string>&) { return t.cursor() == std::make_pair(26, 1); }))
        << t.cursor().first;
    t.type("!");
    ASSERT_TRUE(t.wait_for(ZURICH + "!"));
    EXPECT_EQ(t.cursor(), std::make_pair(27, 1));
    // Moving left over é and typing before it redraws from there.
    t.press({"Left", "Left"});
    t.type("x");
    ASSERT_TRUE(t.wait_for("cafx\xC3\xA9!"));
    text_row = t.row(1);
    EXPECT_EQ(column_of(text_row, text_row.find("cafx")), 22) << text_row;
    EXPECT_EQ(column_of(text_row, text_row.find('|')), 31) << text_row;
    EXPECT_EQ(t.cursor(), std::make_pair(26, 1));
    t.type(RUN_EXIT);
    int status = -1;
    ASSERT_TRUE(t.wait_exit(status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("out.txt"), "echo Z\xC3\xBCrich cafx\xC3\xA9!\n");
}

}  // namespace
