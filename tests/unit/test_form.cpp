#include "tests/unit/test_form.h"

#include <gtest/gtest.h>

#include "platform/state_reset.h"

namespace {

// Every test starts with an empty form of its own.
class FreshForm : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { new_form(); }
    void OnTestEnd(const testing::TestInfo&) override { test_form::built.reset(); }
};

// A test that resets the world mid-way gets an empty form with it, as the
// model's own reset did when the form lived in globals.
const StateReset fresh_form{"test form", ResetStage::driver, new_form};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshForm);
    return true;
}();

}  // namespace
