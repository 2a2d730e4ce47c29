// Painting the whole form, byte for byte.
#include "loop_test_support.h"

#include "view/paint.h"
#include "script/blocks.h"
#include "terminal/terminal_strings.h"

using namespace loop_test;

namespace {

// The bytes of a painting are what the terminal gets at every showing.
std::string paint() {
    Screen screen;
    paint_form(form(), screen);
    screen.flush();
    return screen.take_written();
}

// Two screen lines, the run counter in three columns at row 1 column 5, a
// text and a number field of width 6 holding 42, two selection fields.
void small_form() {
    // The seven blanks between the labels leave columns 4 to 10 free, so a counter at columns 5 to
    // 7 overwrites no text, and the line's 15 bytes end just before field 1 at column 16.
    append_line(&form().screen_lines, "No.       Name:");
    append_line(&form().screen_lines, "\x95\x5c:");  // "表:"
    form().run_counter = {5, 1, 3};
    // Each entry gives number, width, column, row. The terminal sequences put the row first, so
    // field 3 at {4, 2} is looked for as "\x1b[2;4H".
    place_fields({{1, 6, 16, 1}, {2, 6, 1, 2}, {3, 5, 4, 2}, {4, 2, 12, 2}});
    make_text(1, "42");
    make_number(2, "42");
    make_select(3, {{"Yes", "y"}, {"No", "n"}}, 1);
    make_select(4, {{"A", "a"}, {"B", "b"}}, 0, KIND_SELECT | FLAG_UNDERLINE);
    reset_fields(form(), false);
}

}  // namespace

TEST_F(LoopTest, PaintSmallFormExactBytes) {
    small_form();
    // Screen lines come first, then the counter, then the fields in order. TS_SCREEN and TS_FIELD
    // are the same bytes here, so this test can't tell one from the other. Choices are written
    // without a gap, and a reset follows each label, highlighted or not.
    const std::string expected =
        "\x1b[2J\x1b[H"    // term_clear (cursor strings are empty), then home
        "\x1b[m"           // TS_SCREEN
        "\x1b[1;1HNo.       Name:"
        "\x1b[2;1H\x95\x5c:"
        "\x1b[1;5H  1"     // run counter right-aligned in 3 columns
        "\x1b[m"           // TS_FIELD
        "\x1b[1;16H42    " // text: left-aligned
        "\x1b[2;1H    42"  // number: right-aligned
        "\x1b[2;4HYes\x1b[m\x1b[7mNo\x1b[m"  // second choice current, reversed
        "\x1b[2;12H\x1b[4mA\x1b[mB\x1b[m";   // underlined highlight
    EXPECT_EQ(paint(), expected);
}

TEST_F(LoopTest, PaintUsesCursorStringsAndCurrentRunCounter) {
    small_form();
    std::strcpy(term_strings[TS_CURSOR_OFF], "<off>");
    std::strcpy(term_strings[TS_CURSOR_ON], "<on>");
    std::strcpy(term_strings[TS_SCREEN], "<scr>");
    // This is the counter's value; form().run_counter, set by small_form, is only its place. 12 in
    // three columns gives " 12".
    form().settings.run_counter = 12;
    std::string s = paint();
    // rfind with position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(s.rfind("<off>\x1b[2J\x1b[H<scr>\x1b[1;1H", 0), 0u);
    EXPECT_NE(s.find("\x1b[1;5H 12\x1b[m"), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 4), "<on>");
}

TEST_F(LoopTest, PaintWithoutCounterPlaceShowsNoCounter) {
    append_line(&form().screen_lines, "x");
    place_fields({{1, 3, 3, 1}});
    reset_fields(form(), false);
    // A field with no value is still painted as blanks over its full width of 3.
    EXPECT_EQ(paint(), "\x1b[2J\x1b[H\x1b[m\x1b[1;1Hx\x1b[m\x1b[1;3H   ");
}

TEST_F(LoopTest, PaintTemplateAndOverlongValues) {
    append_line(&form().screen_lines, "");
    place_fields({{1, 4, 1, 1}, {2, 3, 6, 1}});
    make_template(1, "12  ", "  - ", "0123456789");
    make_number(2, "7");
    reset_fields(form(), false);
    // Set after reset_fields, so that the value painted is this one and not the default "7". It
    // fills all three columns and gets no padding.
    std::strcpy(field(2)->value, "-12");
    EXPECT_EQ(paint(), "\x1b[2J\x1b[H\x1b[m\x1b[1;1H\x1b[m\x1b[1;1H12  \x1b[1;6H-12");
}

TEST_F(LoopTest, PaintSelectionWithDefaultBeyondChoicesHighlightsNothing) {
    append_line(&form().screen_lines, "");
    place_fields({{1, 4, 1, 1}});
    make_select(1, {{"A", "a"}, {"B", "b"}}, 5);
    reset_fields(form(), false);
    // Index 5 matches neither choice, so no "\x1b[7m" appears, but the reset after each label
    // stays.
    EXPECT_EQ(paint(), "\x1b[2J\x1b[H\x1b[m\x1b[1;1H\x1b[m\x1b[1;1HA\x1b[mB\x1b[m");
}

TEST_F(LoopTest, PaintSelectionInTypingShowsLabels) {
    append_line(&form().screen_lines, "");
    place_fields({{1, 4, 1, 1}});
    make_select(1, {{"A", "a"}, {"B", "b"}}, 0, KIND_SELECT | FLAG_FREE_TEXT);
    reset_fields(form(), false);
    field(1)->flags |= FLAG_TYPING;
    std::strcpy(field(1)->value, "type");
    // The typed value "type" doesn't appear in the bytes, and the current choice stays reversed.
    EXPECT_EQ(paint(), "\x1b[2J\x1b[H\x1b[m\x1b[1;1H\x1b[m\x1b[1;1H\x1b[7mA\x1b[mB\x1b[m");
}

TEST_F(LoopTest, FormLoopPaintsCounterOfEachShowing) {
    append_line(&form().screen_lines, "");
    form().run_counter = {1, 1, 3};
    place_fields({{1, 3, 5, 1}});
    // Return completes the first showing and brings the second, with the counter at 2; Escape then
    // ends the loop.
    LoopResult r = run_loop("\r\x1b");
    std::size_t first = r.screen.find("\x1b[1;1H  1");
    std::size_t second = r.screen.find("\x1b[1;1H  2");
    EXPECT_NE(first, std::string::npos);
    // npos is the largest value, so without this check a missing second counter would pass the
    // comparison below.
    EXPECT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
}
