/*
 * Checks the terminal mode, signal, shell and input-method calls of the platform layer against a
 * real pseudo-terminal and real child shells. StdinSwap puts the slave end on descriptor 0, so the
 * calls act on it, while the test plays the terminal through the master end and reads the mode
 * back with mode_of. These calls keep state for the whole process, so the tests put back what they
 * changed: through the StartSignals fixture, the StdinSwap destructor or calls at their end.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "errors/error_report.h"
#include "platform/input_method.h"
#include "platform/shell.h"
#include "platform/signals.h"
#include "platform/terminal_mode.h"

namespace {

// Puts a fresh pseudo-terminal (or /dev/null) on standard input for the
// test's duration.
class StdinSwap {
public:
    explicit StdinSwap(bool terminal) {
        saved_ = dup(0);
        if (terminal) {
            // If no pseudo-terminal can be had, ok_ stays false and descriptor 0 is left as it
            // was, so a test must check ok() before it goes on.
            if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
            dup2(slave_, 0);
        } else {
            int fd = open("/dev/null", O_RDONLY);
            dup2(fd, 0);
            close(fd);
        }
        ok_ = true;
    }
    ~StdinSwap() {
        // Done while the test's terminal is still on descriptor 0; after the dup2 the real
        // standard input would be in its place.
        terminal_mode_reset();
        dup2(saved_, 0);
        close(saved_);
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    bool ok() const { return ok_; }
    int master() const { return master_; }
    int slave() const { return slave_; }

private:
    int saved_ = -1;
    int master_ = -1;
    int slave_ = -1;
    bool ok_ = false;
};

struct termios mode_of(int fd) {
    struct termios mode {};
    tcgetattr(fd, &mode);
    return mode;
}

bool same_mode(const struct termios& a, const struct termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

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
    // Without this check the cleared ICANON below could have been so from the start and would
    // prove nothing.
    ASSERT_TRUE(before.c_lflag & ICANON) << "a fresh pty starts in line mode";

    ASSERT_TRUE(terminal_save_and_raw());
    struct termios raw = mode_of(swap.slave());
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR), 0u);
    // VMIN 1 with VTIME 0 makes a read wait without limit for one byte, which the read loop below
    // relies on.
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
    // Without O_NONBLOCK the read would wait for an echo that must not come; with it an empty
    // master gives -1.
    fcntl(swap.master(), F_SETFL, flags | O_NONBLOCK);
    char echo[16];
    EXPECT_LE(read(swap.master(), echo, sizeof echo), 0) << "nothing echoed";

    terminal_restore();
    EXPECT_TRUE(same_mode(mode_of(swap.slave()), before));
    // The second round shows that restoring does not use up the saved mode: raw can be set and
    // undone again.
    terminal_raw_again();
    EXPECT_TRUE(same_mode(mode_of(swap.slave()), raw));
    terminal_restore();
    EXPECT_TRUE(same_mode(mode_of(swap.slave()), before));
}

class StartSignals : public testing::Test {
protected:
    void SetUp() override { signals_reset(); }
    void TearDown() override { signals_reset(); }
};

TEST_F(StartSignals, TerminationIsNotedAndEndsAtTheNextCheck) {
    check_termination();  // nothing noted: returns
    signals_install();
    // raise returns only after the handler has run, so the signal is already noted when it is
    // checked.
    std::raise(SIGHUP);
    std::raise(SIGTERM);
    EXPECT_EQ(pending_termination(), SIGHUP) << "the first signal is kept";
    try {
        check_termination();
        FAIL() << "check_termination returned";
    } catch (const ProgramExit& e) {
        EXPECT_NE(e.status, 0);
    }
}

TEST_F(StartSignals, InterruptIgnored) {
    signals_ignore_interrupt();
    std::raise(SIGINT);  // would end the test program if not ignored
    EXPECT_EQ(pending_termination(), 0);
}

TEST_F(StartSignals, TerminationDuringCommandEndsCommandAndProgram) {
    signals_install();
    // The shell signals its parent and then waits; the program must pass the
    // signal on, wait for the shell and then end.
    try {
        // exec puts sleep in the shell's own process, so a signal passed to the child ends it at
        // once, not after 30 seconds.
        run_shell_command("kill -TERM $PPID; exec sleep 30");
        FAIL() << "run_shell_command returned";
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(pending_termination(), SIGTERM);
}

struct ShellCase {
    const char* command;
    ShellResult::Kind kind;
    // The exit status for EXITED, the signal number for SIGNALED.
    int number;
};

// A command the shell cannot find still counts as EXITED, with the shell's own status 127, because
// the shell itself ran. The last case shows that quotes reach the shell whole: echo joins its two
// words with one blank, so the comparison holds and gives 0.
TEST(StartShell, ExitStatusOrSignalOfTheShell) {
    const ShellCase cases[] = {
        {"exit 0", ShellResult::EXITED, 0},
        {"true", ShellResult::EXITED, 0},
        {"exit 3", ShellResult::EXITED, 3},
        {"kill -TERM $$", ShellResult::SIGNALED, SIGTERM},
        {"no-such-command-here 2>/dev/null", ShellResult::EXITED, 127},
        {"test \"$(echo a  b)\" = 'a b'", ShellResult::EXITED, 0},
    };
    for (const ShellCase& c : cases) {
        ShellResult r = run_shell_command(c.command);
        EXPECT_EQ(r.kind, c.kind) << c.command;
        EXPECT_EQ(r.number, c.number) << c.command;
    }
}

TEST(StartShell, MissingShellIsNotStarted) {
    set_shell_path("/nonexistent/zarvel-test/sh");
    EXPECT_EQ(run_shell_command("true").kind, ShellResult::NOT_STARTED);
    reset_shell();
    EXPECT_EQ(run_shell_command("true").kind, ShellResult::EXITED);
}

TEST(StartShell, CommandGetsDefaultInterruptAlthoughProgramIgnoresIt) {
    signals_reset();
    signals_ignore_interrupt();
    // A shell started with SIGINT ignored could not undo that and would
    // survive its own interrupt.
    ShellResult r = run_shell_command("kill -INT $$; exit 0");
    // Had the child inherited the ignored SIGINT, the kill would do nothing and exit 0 would give
    // EXITED with 0.
    EXPECT_EQ(r.kind, ShellResult::SIGNALED);
    EXPECT_EQ(r.number, SIGINT);
    signals_reset();
}

TEST(StartShell, CommandRunsWithStartupTerminalModeAndRawComesBack) {
    StdinSwap swap(true);
    ASSERT_TRUE(swap.ok());
    struct termios before = mode_of(swap.slave());
    ASSERT_TRUE(terminal_save_and_raw());
    struct termios raw = mode_of(swap.slave());
    // The command checks its standard input's mode: line mode with echo.
    ShellResult r = run_shell_command("stty -a | grep -q -- ' icanon' && stty -a | grep -q -- ' echo '");
    // Status 0 needs both greps to match. For a mode that is off stty writes -icanon or -echo,
    // which the leading blank in each pattern rules out; the trailing blank keeps echo apart from
    // echoe and echok.
    EXPECT_EQ(r.kind, ShellResult::EXITED);
    EXPECT_EQ(r.number, 0);
    // run_shell_command must put raw mode back by itself; the test makes no call for it.
    EXPECT_TRUE(same_mode(mode_of(swap.slave()), raw));
    terminal_restore();
    EXPECT_TRUE(same_mode(mode_of(swap.slave()), before));
}

TEST(StartInputMethod, CallsAreRecordedOnlyWhileRecording) {
    fep_record(false);
    fep_begin();
    EXPECT_EQ(fep_take_record(), "");
    fep_record(true);
    fep_begin();
    fep_off();
    fep_on();
    fep_end();
    EXPECT_EQ(fep_take_record(), "begin off on end ");
    // Taking the record empties it.
    EXPECT_EQ(fep_take_record(), "");
    fep_record(false);
}

}  // namespace
