// Terminating signals noted and acted on outside their handlers.
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "errors/error_report.h"
#include "platform/shell.h"
#include "platform/signals.h"

namespace {

class StartSignals : public testing::Test {
protected:
    void SetUp() override { signals_reset(); }
    void TearDown() override { signals_reset(); }
};

TEST_F(StartSignals, TerminationIsNotedAndEndsAtTheNextCheck) {
    check_termination();  // nothing noted: returns
    signals_install();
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
        run_shell_command("kill -TERM $PPID; exec sleep 30");
        FAIL() << "run_shell_command returned";
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(pending_termination(), SIGTERM);
}

}  // namespace
