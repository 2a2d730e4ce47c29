// The terminal mode: raw while the form is shown, restored after.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal_mode.h"
#include "tests/unit/terminal_support.h"

namespace {

// With no terminal on standard input terminal_save_and_raw reports false and there is no saved
// mode, so the two calls after it run with nothing to restore or to go back to.
TEST(StartTerminalMode, NoTerminalChangesNothing) {
    StdinSwap swap(false);
    ASSERT_TRUE(swap.ok());
    EXPECT_FALSE(terminal_save_and_raw());
    terminal_restore();  // nothing saved: harmless
    terminal_raw_again();
}

TEST(StartTerminalMode, RawModeDeliversEveryKeyAsItsByte) {
    StdinSwap swap(true);
    ASSERT_TRUE(swap.ok());
    struct termios before = mode_of(swap.slave());
    ASSERT_TRUE(before.c_lflag & ICANON) << "a fresh pty starts in line mode";

    ASSERT_TRUE(terminal_save_and_raw());
    struct termios raw = mode_of(swap.slave());
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    // With ICRNL off, Return stays \r; with IXON off, Ctrl-Q and Ctrl-S arrive as bytes instead of
    // stopping or starting output.
    EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR), 0u);
    // VMIN 1 with VTIME 0 makes a read wait for one byte without a timer, which the byte-by-byte
    // loop below relies on.
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    EXPECT_EQ(raw.c_oflag, before.c_oflag) << "screen output is not touched";

    // Ctrl-C, Return, Ctrl-Q, Ctrl-S, Ctrl-V, Ctrl-O, Ctrl-Z and a Shift-JIS
    // pair arrive unchanged, without a newline, and nothing is echoed.
    const std::string keys = "\x03\r\x11\x13\x16\x0f\x1a\x93\xfa";
    ASSERT_EQ(write(swap.master(), keys.data(), keys.size()),
              static_cast<ssize_t>(keys.size()));
    std::string got;
    while (got.size() < keys.size()) {
        char byte;
        ASSERT_EQ(read(0, &byte, 1), 1);
        got += byte;
    }
    EXPECT_EQ(got, keys);
    int flags = fcntl(swap.master(), F_GETFL);
    // Without O_NONBLOCK the read below would hang in the good case, where no echo is waiting on
    // the master side.
    fcntl(swap.master(), F_SETFL, flags | O_NONBLOCK);
    char echo[16];
    EXPECT_LE(read(swap.master(), echo, sizeof echo), 0) << "nothing echoed";

    terminal_restore();
    EXPECT_TRUE(same_mode(mode_of(swap.slave()), before));
    // Going raw again after a restore needs both modes to survive it, so the raw mode and then the
    // starting mode are compared once more.
    terminal_raw_again();
    EXPECT_TRUE(same_mode(mode_of(swap.slave()), raw));
    terminal_restore();
    EXPECT_TRUE(same_mode(mode_of(swap.slave()), before));
}

}  // namespace
