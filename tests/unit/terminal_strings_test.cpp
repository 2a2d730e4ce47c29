// The terminal strings, clearing the screen (whole or only the form's
// lines) and saving and restoring the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/unit/test_form.h"
#include "platform/streams.h"
#include "script/settings.h"
#include "terminal/terminal_strings.h"

namespace {

class EditingTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        reset_terminal_strings();
        screen_stream().capture_begin();
    }
    void TearDown() override {
        screen_stream().capture_take();
        reset_terminal_strings();
    }
    static std::string taken() {
        std::string bytes = screen_stream().capture_take();
        screen_stream().capture_begin();
        return bytes;
    }
};

TEST_F(EditingTerminal, DefaultsAreSentExactlyAsStored) {
    const char* const defaults[TS_COUNT] = {"\x1b[m", "\x1b[m", "\x1b[m", "\x1b[7m", "\x1b[4m", "", "", "\x1b[2J"};
    for (int n = 0; n < TS_COUNT; ++n) {
        term_send(n);
        EXPECT_EQ(taken(), defaults[n]) << "string " << n;
    }
}

TEST_F(EditingTerminal, ResetRestoresEveryDefault) {
    for (int n = 0; n < TS_COUNT; ++n) std::strcpy(term_strings[n], "changed");
    reset_terminal_strings();
    EXPECT_STREQ(term_strings[TS_REVERSE], "\x1b[7m");
    EXPECT_STREQ(term_strings[TS_CURSOR_ON], "");
    EXPECT_STREQ(term_strings[TS_CLEAR], "\x1b[2J");
}

TEST_F(EditingTerminal, PercentSignInAStringIsAnOrdinaryByte) {
    std::strcpy(term_strings[TS_CLEAR], "\x1b[%d%sJ");
    term_clear(form_lines_clear(form().settings), form().settings.screen_lines);
    EXPECT_EQ(taken(), "\x1b[%d%sJ");
}

TEST_F(EditingTerminal, ClearIsPartialOnlyForPc98WithScreenSave) {
    struct Case {
        uint16_t type;
        uint16_t options;
        int16_t lines;
        std::string want;
    };
    const Case cases[] = {
        {0, TOPT_SCREEN_SAVE, 20, "\x1b[2J\x1b[H"},
        {TERM_PC98, 0, 20, "\x1b[2J\x1b[H"},
        {TERM_J3, TOPT_SCREEN_SAVE, 20, "\x1b[2J\x1b[H"},
        {TERM_PC98, TOPT_SCREEN_SAVE, 20, "\x1b[20;1H\x1b[1J\x1b[K\x1b[1;1H"},
        {TERM_PC98, TOPT_SCREEN_SAVE | TOPT_FKEY_TAKEOVER, 24, "\x1b[24;1H\x1b[1J\x1b[K\x1b[1;1H"},
    };
    for (const Case& c : cases) {
        form().settings.terminal_type = c.type;
        form().settings.terminal_options = c.options;
        form().settings.screen_lines = c.lines;
        term_clear(form_lines_clear(form().settings), form().settings.screen_lines);
        EXPECT_EQ(taken(), c.want) << "type " << c.type << " options " << c.options;
    }
}

// A clear string that ends with "\e[2J" leaves the cursor where it was on
// today's terminals: the cursor is sent home after it.
TEST_F(EditingTerminal, ClearStringEndingWithEraseIsFollowedByHome) {
    struct Case {
        const char* clear;
        std::string want;
    };
    const Case cases[] = {
        {"\x1b[2J", "\x1b[2J\x1b[H"},
        {"\x1b[m\x1b[2J", "\x1b[m\x1b[2J\x1b[H"},
        {"\x1b[2J\x1b[1;1H", "\x1b[2J\x1b[1;1H"},
        {"\x1b[J", "\x1b[J"},
        {"[2J", "[2J"},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::strcpy(term_strings[TS_CLEAR], c.clear);
        term_clear(false, 24);
        EXPECT_EQ(taken(), c.want) << ::testing::PrintToString(std::string(c.clear));
    }
}

// Screen text stops at the window's edge: nothing is written past the
// last column or below the last row; sequences take no column and a
// double-byte character is never cut in two.
TEST_F(EditingTerminal, ScreenTextIsCutAtTheWindow) {
    struct Case {
        int row, column;
        const char* text;
        std::string want;
    };
    const Case cases[] = {
        {1, 1, "abcdefghij", "abcdefghij"},
        {1, 8, "abcdef", "abc"},
        {1, 10, "ab", "a"},
        {1, 11, "ab", ""},
        {5, 1, "abc", "abc"},
        {6, 1, "abc", ""},
        {2, 8, "a\x1b[7mbcd", "a\x1b[7mbc"},
        {2, 9, "a\x82\xa0", "a"},  // "a" and a double-byte character
        {2, 8, "a\x82\xa0", "a\x82\xa0"},
    };
    term_set_window(5, 10);
    for (const Case& c : cases) {
        term_move(c.row, c.column);
        taken();
        term_text(c.text);
        EXPECT_EQ(taken(), c.want) << c.row << ";" << c.column << " " << ::testing::PrintToString(std::string(c.text));
    }
    // Text after text goes on from where the first ended.
    term_move(1, 6);
    term_text("abc");
    term_text("def");
    EXPECT_EQ(taken(), "\x1b[1;6Habcde");
    // Without a window size nothing is cut.
    term_set_window(0, 0);
    term_move(9, 99);
    taken();
    term_padded("ab", 4, true);
    EXPECT_EQ(taken(), "ab  ");
}

// Padding, numbers and cursor placement give the bytes printf would.
TEST_F(EditingTerminal, PaddedTextNumbersAndPlacesAsPrintfWrites) {
    auto printed = [](const char* format, auto... values) {
        char text[64];
        std::snprintf(text, sizeof text, format, values...);
        return std::string(text);
    };
    term_set_window(0, 0);
    for (int width : {-3, 0, 2, 5}) {
        for (const char* text : {"", "ab", "abcdef"}) {
            term_padded(text, width, true);
            EXPECT_EQ(taken(), printed("%-*s", width, text)) << width << " " << text;
            term_padded(text, width, false);
            EXPECT_EQ(taken(), printed("%*s", width, text)) << width << " " << text;
        }
        for (int value : {0, 7, -12, 123456, INT32_MIN}) {
            term_number(value, width);
            EXPECT_EQ(taken(), printed("%*d", width, value)) << width << " " << value;
        }
    }
    term_move(12, 345);
    term_right(10);
    EXPECT_EQ(taken(), "\x1b[12;345H\x1b[10C");
}

TEST_F(EditingTerminal, SaveAndRestoreUseTheCursorAndTheAlternateScreen) {
    term_save_screen();
    EXPECT_EQ(taken(), "\x1b[s\x1b[?1049h");
    term_restore_screen();
    EXPECT_EQ(taken(), "\x1b[?1049l\x1b[u");
}

}  // namespace
