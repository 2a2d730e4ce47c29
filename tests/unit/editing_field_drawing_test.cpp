// A field the window cuts: what the shared drawing writes from a scroll
// position, and the scroll position that keeps the cursor in sight.
#include "editing/field_drawing.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/streams.h"
#include "terminal/terminal_strings.h"

namespace {

#define HIRA_A "\x82\xa0"  // あ

class FieldDrawing : public ::testing::Test {
protected:
    void SetUp() override { reset_terminal_strings(); }
    void TearDown() override { reset_terminal_strings(); }
};

// What row 2 shows from column 5 on, the field drawn there in a window of
// `columns`.
std::string drawn(int columns, const char* value, int width, Align align, int first) {
    Screen screen(24, columns);
    draw_value(screen, 2, 5, value, width, align, first);
    return screen.row_text(2).substr(4);
}

}  // namespace

// Field at column 5, 10 wide, in a window of 10 columns: six of its columns
// are inside.
TEST_F(FieldDrawing, ACutFieldShowsItsPartWithMarksAtTheCutEdges) {
    struct {
        const char* what;
        const char* value;
        Align align;
        int first;
        std::string shown;  // columns 5 to 10
    } cases[] = {
        {"short text: no marks", "abc", Align::LEFT, 0, "abc   "},
        {"text past the edge", "abcdefgh", Align::LEFT, 0, "abcde>"},
        {"scrolled into the middle", "abcdefgh", Align::LEFT, 2, "<cdef>"},
        {"scrolled to the end", "abcdefgh", Align::LEFT, 4, "<efgh "},
        {"a double-byte character is never split", "abcd" HIRA_A "x", Align::LEFT, 0, "abcd >"},
        {"nor at the left mark", "a" HIRA_A "bcdefg", Align::LEFT, 1, "<" HIRA_A "bc>"},
        {"only blanks hidden on the left of a number", "42", Align::RIGHT, 4, "    42"},
        {"a number's digits past the edge", "42", Align::RIGHT, 0, "     >"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(drawn(10, c.value, 10, c.align, c.first), c.shown);
    }
}

TEST_F(FieldDrawing, AFieldInsideTheWindowIsDrawnWhole) {
    Screen screen(24, 80);
    EXPECT_EQ(drawn(80, "abc", 10, Align::LEFT, 3).substr(0, 11), "abc        ");
    EXPECT_EQ(value_scroll(screen, "abc", 10, Align::LEFT, 5, 3, 9), 0);
    EXPECT_FALSE(value_cut(screen, 5, 10));
    EXPECT_TRUE(value_cut(screen, 75, 10));
}

TEST_F(FieldDrawing, TheScrollKeepsTheCursorInSightAndMovesNoMoreThanNeeded) {
    Screen screen(24, 10);
    struct {
        const char* value;
        int first;
        int cursor;
        int scroll;
    } cases[] = {
        {"abcdefgh", 0, 4, 0},  // in sight
        {"abcdefgh", 0, 5, 2},  // on the '>': onwards until it is not
        {"abcdefgh", 0, 8, 4},  // after the text
        {"abcdefgh", 4, 2, 2},  // before what is shown: shown first
        {"abcdefgh", 4, 0, 0},  // the start: no '<'
        {"abcd" HIRA_A "x", 0, 4, 2},  // a double-byte character under the cursor is shown whole
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value_scroll(screen, c.value, 10, Align::LEFT, 5, c.first, c.cursor), c.scroll)
            << c.value << " from " << c.first << " @" << c.cursor;
    }
}
