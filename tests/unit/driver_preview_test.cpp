// The command preview: its text from the built lines, and the bytes it
// writes to bring its row up to date.
#include "loop_test_support.h"

#include "view/preview.h"
#include "terminal/terminal_strings.h"

using namespace loop_test;

namespace {

const char* const DOTS = "...";
const char* const ELLIPSIS = "\x81\x63";  // …

TEST(PreviewText, JoinsCutsAndKeepsToItsRow) {
    struct Case {
        const char* name;
        std::vector<BuiltLine> lines;
        int columns;
        const char* ellipsis;
        std::string want;
    } cases[] = {
        {"no output lines", {}, 40, DOTS, "$ "},
        {"one line", {{"echo a", false}}, 40, DOTS, "$ echo a"},
        {"lines joined", {{"echo a", false}, {"ls", false}, {"pwd", false}}, 40, DOTS, "$ echo a ; ls ; pwd"},
        {"a refused line is a notice", {{"ok", false}, {"too long", true}}, 40, DOTS, "$ ok ; (too long)"},
        {"control bytes move nothing", {{"a\tb\x1b[7mc\r\n", false}}, 40, DOTS, "$ a b?[7mc??"},
        {"exactly the width", {{"echo abcd", false}}, 11, DOTS, "$ echo abcd"},
        {"one over: dots", {{"echo abcde", false}}, 11, DOTS, "$ echo a..."},
        {"one over: ellipsis", {{"echo abcde", false}}, 11, ELLIPSIS, "$ echo ab\x81\x63"},
        // あいう: the cut falls inside い, which goes whole.
        {"no character cut", {{"\x82\xa0\x82\xa2\x82\xa4", false}}, 7, ELLIPSIS, "$ \x82\xa0\x81\x63"},
        {"no window width", {{std::string(300, 'x'), false}}, 0, DOTS, "$ " + std::string(300, 'x')},
        {"narrower than the dots", {{"echo", false}}, 2, DOTS, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(preview_text(c.lines, c.columns, c.ellipsis), c.want);
    }
}

// A form of two lines with field 1 (width 10) on the first, the output
// line "echo >1", and the preview on the window's last row.
class PreviewRow : public LoopTest {
protected:
    void SetUp() override {
        LoopTest::SetUp();
        append_line(&form().screen_lines, "Name >1");
        append_line(&form().screen_lines, "");
        place_fields({{1, 10, 6, 1}});
        make_text(1, "abc");
        add_output({lit("echo "), ref(1)});
        reset_fields(form(), false);
        form().settings.preview_row = PREVIEW_LAST_ROW;
        window(10, 40);
    }
    void window(int rows, int columns) {
        screen.set_window(rows, columns);
        screen.clear(false, 0);
        preview.painted(screen);
    }
    // The row's text after an update, trailing blanks cut.
    std::string update(int row = 10) {
        preview.update(form(), screen);
        std::string text = screen.row_text(row);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
    Screen screen;
    CommandPreview preview{next_run_lines};
};

TEST_F(PreviewRow, FollowsTheValues) {
    EXPECT_EQ(update(), "$ echo abc");
    std::strcpy(field(1)->value, "ab");
    EXPECT_EQ(update(), "$ echo ab");
    std::strcpy(field(1)->value, "ab\x82\xa0");  // あ
    EXPECT_EQ(update(), "$ echo ab\x82\xa0");
    screen.flush();
    std::strcpy(field(1)->value, "ab\x82\xa2");  // い: the same lead byte
    update();
    screen.flush();
    EXPECT_NE(screen.take_written().find("\x82\xa2"), std::string::npos);
}

TEST_F(PreviewRow, ComesBackToTheHighlightInForce) {
    screen.send(TS_REVERSE);  // a number field being edited
    EXPECT_EQ(update(), "$ echo abc");
    EXPECT_EQ(screen.row_attributes(10).substr(0, 10), "          ");
    EXPECT_EQ(screen.attribute(), TS_REVERSE);
}

TEST_F(PreviewRow, RowsInTheWindowOnly) {
    struct Case {
        const char* name;
        int16_t row;
        int window_rows;
        int shown_on;  // 0: nowhere
    } cases[] = {
        {"last row below the form", PREVIEW_LAST_ROW, 3, 3},
        {"a form that fills the window", PREVIEW_LAST_ROW, 2, 0},
        {"a row named", 2, 2, 2},
        {"a row past the window", 3, 2, 0},
        {"no window size: the last row is unknown", PREVIEW_LAST_ROW, 0, 0},
        {"no window size: a row named", 4, 0, 4},
        {"off", PREVIEW_OFF, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form().settings.preview_row = c.row;
        window(c.window_rows, c.window_rows ? 40 : 0);
        preview.update(form(), screen);
        for (int row = 1; row <= 10; ++row)
            EXPECT_EQ(screen.row_text(row).rfind("$ echo abc", 0) == 0, row == c.shown_on) << "row " << row;
    }
}

TEST_F(PreviewRow, CutAtTheWindowEdge) {
    window(10, 12);
    EXPECT_EQ(update(), "$ echo abc");
    std::strcpy(field(1)->value, "abcdef");
    EXPECT_EQ(update(), "$ echo ab...");
}

// What else writes the message row (the window's last) keeps it until the
// command lines change: the painting's "window too small", a listing.
TEST_F(PreviewRow, AMessageOnItsRowStaysUntilTheCommandChanges) {
    EXPECT_EQ(update(), "$ echo abc");
    screen.message_row("3 more");
    EXPECT_EQ(update(), "3 more");
    std::strcpy(field(1)->value, "abd");
    EXPECT_EQ(update(), "$ echo abd") << "drawn over the message";

    preview.painted(screen);
    screen.message_row("the form needs 80x14");
    EXPECT_EQ(update(), "the form needs 80x14");
    EXPECT_EQ(update(), "the form needs 80x14");
    std::strcpy(field(1)->value, "x");
    EXPECT_EQ(update(), "$ echo x");

    form().settings.preview_row = 2;  // a row of the form: the message row is another
    preview.painted(screen);
    EXPECT_EQ(update(2), "$ echo x");
    screen.message_row("1 more");
    std::strcpy(field(1)->value, "xy");
    EXPECT_EQ(update(2), "$ echo xy");
}

}  // namespace
