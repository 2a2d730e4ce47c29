// The command preview: its text from the built lines, and the bytes it
// writes to bring its row up to date.
#include "loop_test_support.h"

#include "driver/preview.h"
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
        term_set_window(10, 40);
        preview.painted();
    }
    std::string update() {
        screen_stream().capture_begin();
        preview.update(form());
        return screen_stream().capture_take();
    }
    CommandPreview preview;
};

TEST_F(PreviewRow, WritesOnlyWhatChanged) {
    EXPECT_EQ(update(), "\x1b[10;1H\x1b[K$ echo abc");
    EXPECT_EQ(update(), "") << "nothing changed";
    std::strcpy(field(1)->value, "abd");
    EXPECT_EQ(update(), "\x1b[10;10H\x1b[Kd");
    std::strcpy(field(1)->value, "ab");
    EXPECT_EQ(update(), "\x1b[10;10H\x1b[K");
    // A double-byte character that changes in its second byte is drawn
    // whole: あ, then い.
    std::strcpy(field(1)->value, "ab\x82\xa0");
    EXPECT_EQ(update(), "\x1b[10;10H\x1b[K\x82\xa0");
    std::strcpy(field(1)->value, "ab\x82\xa2");
    EXPECT_EQ(update(), "\x1b[10;10H\x1b[K\x82\xa2");
    // After a painting the row is drawn whole again.
    preview.painted();
    EXPECT_EQ(update(), "\x1b[10;1H\x1b[K$ echo ab\x82\xa2");
}

TEST_F(PreviewRow, ComesBackToTheHighlightInForce) {
    term_send(TS_REVERSE);  // a number field being edited
    EXPECT_EQ(update(), "\x1b[m\x1b[10;1H\x1b[K$ echo abc\x1b[7m");
    EXPECT_EQ(term_attribute(), TS_REVERSE);
}

TEST_F(PreviewRow, RowsInTheWindowOnly) {
    struct Case {
        const char* name;
        int16_t row;
        int window_rows;
        std::string want;
    } cases[] = {
        {"last row below the form", PREVIEW_LAST_ROW, 3, "\x1b[3;1H\x1b[K$ echo abc"},
        {"a form that fills the window", PREVIEW_LAST_ROW, 2, ""},
        {"a row named", 2, 2, "\x1b[2;1H\x1b[K$ echo abc"},
        {"a row past the window", 3, 2, ""},
        {"no window size: the last row is unknown", PREVIEW_LAST_ROW, 0, ""},
        {"no window size: a row named", 4, 0, "\x1b[4;1H\x1b[K$ echo abc"},
        {"off", PREVIEW_OFF, 10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form().settings.preview_row = c.row;
        term_set_window(c.window_rows, c.window_rows ? 40 : 0);
        preview.painted();
        EXPECT_EQ(update(), c.want);
    }
}

TEST_F(PreviewRow, CutAtTheWindowEdge) {
    term_set_window(10, 12);
    preview.painted();
    EXPECT_EQ(update(), "\x1b[10;1H\x1b[K$ echo abc");
    std::strcpy(field(1)->value, "abcdef");
    EXPECT_EQ(update(), "\x1b[10;10H\x1b[K...") << "$ echo ab...";
    std::strcpy(field(1)->value, "abcdefg");
    EXPECT_EQ(update(), "") << "the change lies past the edge";
}

// What else writes the message row (the window's last) keeps it until the
// command lines change: the painting's "window too small", a listing.
TEST_F(PreviewRow, AMessageOnItsRowStaysUntilTheCommandChanges) {
    auto message = [](const char* text) {
        screen_stream().capture_begin();
        term_message_row(text);
        return screen_stream().capture_take();
    };
    EXPECT_EQ(update(), "\x1b[10;1H\x1b[K$ echo abc");
    EXPECT_EQ(message("3 more"), "\x1b[10;1H\x1b[K3 more");
    EXPECT_EQ(update(), "");
    std::strcpy(field(1)->value, "abd");
    EXPECT_EQ(update(), "\x1b[10;1H\x1b[K$ echo abd") << "drawn whole over the message";

    preview.painted();
    message("the form needs 80x14");
    EXPECT_EQ(update(), "");
    EXPECT_EQ(update(), "");
    std::strcpy(field(1)->value, "x");
    EXPECT_EQ(update(), "\x1b[10;1H\x1b[K$ echo x");

    form().settings.preview_row = 2;  // a row of the form: the message row is another
    preview.painted();
    EXPECT_EQ(update(), "\x1b[2;1H\x1b[K$ echo x");
    message("1 more");
    std::strcpy(field(1)->value, "xy");
    EXPECT_EQ(update(), "\x1b[2;9H\x1b[Ky");
}

}  // namespace
