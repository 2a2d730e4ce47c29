// The input method layer records its calls for tests.
#include <gtest/gtest.h>

#include "platform/input_method.h"

namespace {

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
    EXPECT_EQ(fep_take_record(), "");
    fep_record(false);
}

}  // namespace
