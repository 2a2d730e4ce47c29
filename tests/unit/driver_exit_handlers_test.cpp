// The exit-handler list.
#include <gtest/gtest.h>

#include <string>

#include "driver/exit_handlers.h"
#include "errors/error_report.h"

namespace {

std::string order;
void first() { order += "1"; }
void second() { order += "2"; }
void ending() {
    // The handlers run last registered first: second adds 2, ending adds 3 and calls
    // exit_program(7), and first still runs and adds 1.
    order += "3";
    exit_program(7);
}

TEST(ExitHandlers, RunInReverseOrderEvenWhenOneEndsTheProgram) {
    reset_exit_handlers();
    order.clear();
    ASSERT_TRUE(register_exit_handler(first));
    ASSERT_TRUE(register_exit_handler(ending));
    ASSERT_TRUE(register_exit_handler(second));
    EXPECT_EQ(run_exit_handlers(), 7);
    EXPECT_EQ(order, "231");
    EXPECT_EQ(run_exit_handlers(), -1);  // each runs once
    // The list was emptied by the run above, so a full MAX_EXIT_HANDLERS registrations fit again.
    for (int i = 0; i < MAX_EXIT_HANDLERS; ++i) EXPECT_TRUE(register_exit_handler(first));
    EXPECT_FALSE(register_exit_handler(first));
    reset_exit_handlers();
}

}  // namespace
