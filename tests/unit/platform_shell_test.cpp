// Commands run through the shell.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <termios.h>

#include "errors/error_report.h"
#include "platform/shell.h"
#include "platform/signals.h"
#include "platform/terminal_mode.h"
#include "tests/unit/terminal_support.h"

namespace {

struct ShellCase {
    const char* command;
    ShellResult::Kind kind;
    int number;
};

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
    EXPECT_EQ(r.kind, ShellResult::SIGNALED);
    EXPECT_EQ(r.number, SIGINT);
    signals_reset();
}

TEST(StartShell, CommandGetsDefaultSignalsThatTheProgramIgnores) {
    signals_reset();
    signals_install();
    // The program ignores a broken pipe and a file grown past its limit;
    // a command run for the user must not inherit that.
    for (int number : {SIGPIPE, SIGXFSZ}) {
        ShellResult r = run_shell_command(("kill -" + std::to_string(number) + " $$; exit 0").c_str());
        EXPECT_EQ(r.kind, ShellResult::SIGNALED) << number;
        EXPECT_EQ(r.number, number);
    }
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
    EXPECT_EQ(r.kind, ShellResult::EXITED);
    EXPECT_EQ(r.number, 0);
    EXPECT_TRUE(same_mode(mode_of(swap.slave()), raw));
    terminal_restore();
    EXPECT_TRUE(same_mode(mode_of(swap.slave()), before));
}

}  // namespace
