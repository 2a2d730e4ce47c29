/*
 * Puts two questions to the reset registry: does each module on a fixed list take part, and does
 * one call of reset_global_state() undo changes made in many of them at once. The second test
 * works from a table that pairs a change to some global state with a check for its starting value.
 * It resets to get a known start, takes the values to compare with, makes the changes, resets
 * again and runs the checks. The state is shared between tests, so the values must be taken after
 * that first reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/exit_handlers.h"
#include "driver/startup.h"
#include "editing/key_map.h"
#include "errors/error_report.h"
#include "model/history_settings.h"
#include "model/records.h"
#include "platform/heap.h"
#include "platform/state_reset.h"
#include "script/blocks.h"
#include "script/script_reader.h"
#include "script/setting_rules.h"
#include "terminal/terminal_strings.h"
#include "tests/unit/test_form.h"

namespace {

// Every module that holds global state is registered, whatever the linker
// kept of the library: a registration dropped with its object file would
// leave that module's state over from the test before.
TEST(PlatformStateReset, EveryModuleRegistersItsReset) {
    std::vector<std::string> names = state_reset_names();
    const std::vector<std::string> expected = {
        "start-up",      "exit handlers", "commands",          "history file",    "test form",
        "blocks",
        "field definitions", "form model", "error record",     "function keys",   "terminal strings",
        "terminal screen", "keyboard", "terminal query", "input method",  "terminal mode", "signals", "shell",
        "locale codec",  "painting",     "text files",        "run report",
        "heap",
    };
    // The expected names are all different, so finding each one and then the same total leaves no
    // room for an extra or doubled registration. The order is not compared, except for the last
    // name.
    for (const std::string& name : expected) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    EXPECT_EQ(names.size(), expected.size()) << "a registered reset is missing from this list";
    ASSERT_FALSE(names.empty());
    // The heap's accounting goes last, after every block has been given back.
    EXPECT_EQ(names.back(), "heap");
}

bool handler_ran = false;
void note_handler() { handler_ran = true; }

// One reset puts back the state of modules in every layer.
TEST(PlatformStateReset, ResetPutsEveryLayerBack) {
    // The cursor string below is copied because its case overwrites term_strings in place.
    reset_global_state();
    const unsigned char quit_key = form().keys.default_map.keys[CMD_QUIT];
    const std::string cursor_on = term_strings[TS_CURSOR_ON];

    struct Case {
        const char* module;
        std::function<void()> change;
        std::function<bool()> afresh;
    };
    const std::vector<Case> cases = {
        {"exit handlers", [] { register_exit_handler(note_handler); },
         [] {
             // Cleared first, so that only a handler still registered after the reset can set it
             // again.
             handler_ran = false;
             run_exit_handlers();
             return !handler_ran;
         }},
        {"test form settings", [] { form().settings.tab_width = 9; }, [] { return form().settings.tab_width == 4; }},
        {"test form history settings", [] { form().history_settings.dedup = false; },
         [] { return form().history_settings.dedup; }},
        // The tests' form and its reader are made afresh with the rest.
        {"test form reader", [] { reader().current_field = 5; }, [] { return reader().current_field == 0; }},
        {"test form", [] { append_line(&form().screen_lines, "x"); }, [] { return form().screen_lines.next == nullptr; }},
        {"blocks", [] {
             char word[] = "a";
             char* words[] = {word};
             set_program_arguments(1, words);
         },
         [] { return program_argument_count() == 0; }},
        {"test form key maps", [] { form().keys.default_map.keys[CMD_QUIT] = 0x01; },
         [&] { return form().keys.default_map.keys[CMD_QUIT] == quit_key; }},
        {"error record", [] { error_record.number = ERR_LINE_KIND; }, [] { return error_record.number == 0; }},
        {"terminal strings", [] { std::strcpy(term_strings[TS_CURSOR_ON], "x"); },
         [&] { return cursor_on == term_strings[TS_CURSOR_ON]; }},
        {"heap", [] { heap_set_limit(1000); }, [] { return heap_can_alloc(8192); }},
    };
    // The heap limit of 1000 is the last change in the table, so no other change runs under it;
    // the reset must lift it for 8192 to fit.
    for (const Case& c : cases) c.change();
    reset_global_state();
    for (const Case& c : cases) EXPECT_TRUE(c.afresh()) << c.module;
}

}  // namespace
