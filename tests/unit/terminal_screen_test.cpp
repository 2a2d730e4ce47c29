// The screen: the terminal strings as sent, clearing (whole or only the
// form's lines), the cells text is drawn into, and the flush that writes
// only what changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <pty.h>
#include <unistd.h>

#include "platform/program_exit.h"
#include "tests/unit/test_form.h"
#include "script/setting_rules.h"
#include "terminal/screen.h"
#include "terminal/terminal_strings.h"

namespace {

class TerminalScreen : public ::testing::Test {
protected:
    void SetUp() override { reset_terminal_strings(); }
    void TearDown() override { reset_terminal_strings(); }
    // What a flush writes.
    static std::string flushed(Screen& screen) {
        screen.flush();
        return screen.take_written();
    }
};

TEST_F(TerminalScreen, StringsOfAPaintingAreSentExactlyAsStored) {
    const char* const defaults[TS_COUNT] = {"\x1b[m", "\x1b[m", "\x1b[m", "\x1b[7m", "\x1b[4m", "", "", "\x1b[2J"};
    for (int n = 0; n < TS_COUNT; ++n) {
        Screen screen;
        screen.begin_paint();
        screen.send(n);
        screen.end_paint();
        EXPECT_EQ(flushed(screen), defaults[n]) << "string " << n;
    }
}

TEST_F(TerminalScreen, ResetRestoresEveryDefault) {
    for (int n = 0; n < TS_COUNT; ++n) std::strcpy(term_strings[n], "changed");
    reset_terminal_strings();
    EXPECT_STREQ(term_strings[TS_REVERSE], "\x1b[7m");
    EXPECT_STREQ(term_strings[TS_CURSOR_ON], "");
    EXPECT_STREQ(term_strings[TS_CLEAR], "\x1b[2J");
}

TEST_F(TerminalScreen, ClearIsPartialOnlyForPc98WithScreenSave) {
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
        Screen screen;
        screen.clear(form_lines_clear(form().settings), form().settings.screen_lines);
        EXPECT_EQ(flushed(screen), c.want) << "type " << c.type << " options " << c.options;
    }
}

// A clear string that ends with "\e[2J" leaves the cursor where it was on
// today's terminals: the cursor is sent home after it. A percent sign is an
// ordinary byte.
TEST_F(TerminalScreen, ClearStringEndingWithEraseIsFollowedByHome) {
    struct Case {
        const char* clear;
        std::string want;
    };
    const Case cases[] = {
        {"\x1b[2J", "\x1b[2J\x1b[H"},         {"\x1b[m\x1b[2J", "\x1b[m\x1b[2J\x1b[H"},
        {"\x1b[2J\x1b[1;1H", "\x1b[2J\x1b[1;1H"}, {"\x1b[J", "\x1b[J"},
        {"[2J", "[2J"},                       {"", ""},
        {"\x1b[%d%sJ", "\x1b[%d%sJ"},
    };
    for (const Case& c : cases) {
        std::strcpy(term_strings[TS_CLEAR], c.clear);
        Screen screen;
        screen.clear(false, 24);
        EXPECT_EQ(flushed(screen), c.want) << ::testing::PrintToString(std::string(c.clear));
    }
}

// Text stops at the window's edge: nothing past the last column or below
// the last row, and a double-byte character is never cut in two. A cell
// holds only printable characters.
TEST_F(TerminalScreen, TextIsCutAtTheWindowAndControlBytesAreShownAsQuestionMarks) {
    struct Case {
        int row, column;
        const char* text;
        std::string want;  // the row from the column on
    };
    const Case cases[] = {
        {1, 1, "abcdefghij", "abcdefghij"},
        {1, 8, "abcdef", "abc"},
        {1, 10, "ab", "a"},
        {1, 11, "ab", ""},
        {2, 9, "a\x82\xa0", "a "},  // "a" and a double-byte character
        {2, 8, "a\x82\xa0", "a\x82\xa0"},
        {3, 1, "a\x1b[2Jb\tc\x7f\x82", "a?[2Jb?c??"},
    };
    for (const Case& c : cases) {
        Screen screen(5, 10);
        screen.clear(false, 0);
        screen.move(c.row, c.column);
        screen.text(c.text);
        EXPECT_EQ(screen.row_text(c.row).substr(static_cast<std::size_t>(std::min(c.column, 11) - 1)), c.want)
            << c.row << ";" << c.column << " " << ::testing::PrintToString(std::string(c.text));
    }
    Screen screen(5, 10);
    screen.move(6, 1);
    screen.text("abc");
    EXPECT_EQ(screen.row_text(6), "") << "below the last row";
    // Without a window size nothing is cut.
    Screen unlimited;
    unlimited.move(9, 99);
    unlimited.padded("ab", 4, true);
    EXPECT_EQ(unlimited.row_text(9).substr(98), "ab  ");
}

// Padding and numbers give the columns printf would.
TEST_F(TerminalScreen, PaddedTextAndNumbersAsPrintfWrites) {
    auto printed = [](const char* format, auto... values) {
        char text[64];
        std::snprintf(text, sizeof text, format, values...);
        return std::string(text);
    };
    auto drawn = [](auto draw) {
        Screen screen(1, 40);
        screen.clear(false, 0);
        screen.move(1, 1);
        draw(screen);
        std::string row = screen.row_text(1);
        return row.substr(0, static_cast<std::size_t>(screen.cursor_column() - 1));
    };
    for (int width : {-3, 0, 2, 5}) {
        for (const char* text : {"", "ab", "abcdef"}) {
            EXPECT_EQ(drawn([&](Screen& s) { s.padded(text, width, true); }), printed("%-*s", width, text));
            EXPECT_EQ(drawn([&](Screen& s) { s.padded(text, width, false); }), printed("%*s", width, text));
        }
        for (int value : {0, 7, -12, 123456, INT32_MIN}) {
            EXPECT_EQ(drawn([&](Screen& s) { s.number(value, width); }), printed("%*d", width, value));
        }
    }
}

TEST_F(TerminalScreen, SaveAndRestoreUseTheCursorAndTheAlternateScreen) {
    Screen screen;
    screen.save_screen();
    EXPECT_EQ(flushed(screen), "\x1b[s\x1b[?1049h");
    EXPECT_TRUE(screen.screen_saved());
    screen.restore_screen();
    EXPECT_EQ(flushed(screen), "\x1b[?1049l\x1b[u");
}

// A screen that shows "Name: hello" in plain text and "YesNo" with No
// reversed on row 3, the cursor after hello.
class ScreenFlush : public TerminalScreen {
protected:
    void SetUp() override {
        TerminalScreen::SetUp();
        screen.clear(false, 0);
        screen.send(TS_FIELD);
        screen.move(2, 1);
        screen.text("Name: hello");
        screen.move(3, 1);
        screen.text("Yes");
        screen.send(TS_REVERSE);
        screen.text("No");
        screen.send(TS_FIELD);
        screen.move(2, 12);
        flushed(screen);
    }
    Screen screen{5, 20};
};

TEST_F(ScreenFlush, OnlyTheChangedCellsAreWritten) {
    struct Case {
        const char* what;
        void (*change)(Screen&);
        std::string want;
    } cases[] = {
        {"nothing changed", [](Screen&) {}, ""},
        {"a character after the cursor", [](Screen& s) { s.text("!"); }, "!"},
        {"the same text again", [](Screen& s) { s.move(2, 1); s.text("Name: hello"); }, ""},
        {"a character in the middle, the cursor back",
         [](Screen& s) { s.move(2, 7); s.text("j"); s.move(2, 12); }, "\x1b[2;7Hj\x1b[4C"},
        {"the rest of a row blank", [](Screen& s) { s.move(2, 7); s.text("     "); s.move(2, 7); },
         "\x1b[2;7H\x1b[K"},
        {"the reverse moves", [](Screen& s) { s.move(3, 1); s.send(TS_REVERSE); s.text("Yes"); s.send(TS_FIELD); s.text("No"); s.move(2, 12); },
         "\x1b[3;1H\x1b[7mYes\x1b[mNo\x1b[2;12H"},
        {"a near cell: rewritten rather than moved to", [](Screen& s) { s.move(2, 14); s.text("x"); }, "  x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.change(screen);
        EXPECT_EQ(flushed(screen), c.want);
    }
}

TEST_F(ScreenFlush, APaintingIsWrittenAsDrawnAndTheNextFlushComparesWithIt) {
    screen.begin_paint();
    screen.clear(false, 0);
    screen.send(TS_SCREEN);
    screen.move(1, 1);
    screen.text("ab");
    screen.end_paint();
    EXPECT_EQ(flushed(screen), "\x1b[2J\x1b[H\x1b[m\x1b[1;1Hab");
    screen.move(1, 3);
    screen.text("c");
    EXPECT_EQ(flushed(screen), "c");
}

// Several rows in one flush are one frame for a terminal that has
// synchronized output; a flush of one row is not wrapped.
TEST_F(ScreenFlush, SynchronizedOutputWrapsFlushesOfSeveralRows) {
    screen.set_synchronized_output(true);
    screen.move(2, 12);
    screen.text("x");
    EXPECT_EQ(flushed(screen), "x");
    screen.move(1, 1);
    screen.text("a");
    screen.move(4, 1);
    screen.text("b");
    EXPECT_EQ(flushed(screen), "\x1b[?2026h\x1b[1;1Ha\x1b[4;1Hb\x1b[?2026l");
}

// A new size forgets what the terminal shows: everything wanted is written
// again at the next flush.
TEST_F(ScreenFlush, ANewSizeWritesTheWholeFrameAgain) {
    screen.set_window(5, 30);
    screen.move(2, 1);
    screen.text("Name: hello");
    std::string out = flushed(screen);
    EXPECT_NE(out.find("Name: hello"), std::string::npos);
    EXPECT_NE(out.find("Yes"), std::string::npos);
}

// A view of a taller form: its rows 4 to 7 show on the window's rows 1 to
// 4, the others are not drawn; the window's own rows stay where they are.
TEST_F(TerminalScreen, AViewShowsItsRowsAndKeepsTheWindowsOwn) {
    Screen screen(5, 10);
    screen.clear(false, 0);
    screen.set_view(4, 4);
    for (int row = 1; row <= 9; ++row) {
        screen.move(row, 1);
        screen.text(("r" + std::to_string(row)).c_str());
    }
    screen.window_rows(true);
    screen.move(5, 1);
    screen.text("own");
    screen.window_rows(false);
    for (int row = 1; row <= 4; ++row) EXPECT_EQ(screen.row_text(row).substr(0, 2), "r" + std::to_string(row + 3));
    EXPECT_EQ(screen.row_text(5).substr(0, 3), "own");
    screen.move(2, 1);  // a row not shown has no place on the window
    EXPECT_EQ(screen.cursor_row(), 0);
}

TEST_F(ScreenFlush, CursorStringsHideTheCursorWhileCellsChange) {
    std::strcpy(term_strings[TS_CURSOR_ON], "<on>");
    std::strcpy(term_strings[TS_CURSOR_OFF], "<off>");
    screen.text("x");
    screen.send(TS_CURSOR_ON);
    EXPECT_EQ(flushed(screen), "<off>x<on>");
    screen.move(2, 12);
    EXPECT_EQ(flushed(screen), "\b") << "a move alone leaves the cursor shown";
    screen.send(TS_CURSOR_OFF);
    EXPECT_EQ(flushed(screen), "<off>");
}

TEST_F(ScreenFlush, AWideCharacterIsWrittenWholeAndCutOnesBecomeBlanks) {
    screen.move(4, 1);
    screen.text("\x82\xa0" "b");  // あb
    EXPECT_EQ(flushed(screen), "\x1b[4;1H\x82\xa0" "b");
    screen.move(4, 2);
    screen.text("x");  // over the right half of あ
    EXPECT_EQ(screen.row_text(4).substr(0, 3), " xb");
    EXPECT_EQ(flushed(screen), "\x1b[4;1H x");
}

}  // namespace

namespace {

// The terminal gone (its pseudo-terminal's other side closed): the flush
// that cannot be written ends the program through its exit handlers, and
// nothing is written after that.
TEST(TerminalScreenGone, AWriteThatFailsEndsTheProgramOnce) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    close(master);
    {
        OutStream gone(slave);
        Screen screen(5, 20);
        screen.write_to(&gone);
        screen.move(1, 1);
        screen.text("x");
        bool ended = false;
        try {
            screen.flush();
        } catch (const ProgramExit& e) {
            ended = true;
            EXPECT_NE(e.status, 0);
        }
        EXPECT_TRUE(ended);
        screen.text("y");
        EXPECT_NO_THROW(screen.flush()) << "ended once: nothing is written after";
    }
    close(slave);
}

}  // namespace
