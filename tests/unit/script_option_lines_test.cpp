// Option lines: the syntax, every letter's argument and errors.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver/startup.h"
#include "editing/key_map.h"
#include "errors/error_report.h"
#include "model/records.h"
#include "platform/heap.h"
#include "script/option_lines.h"
#include "script/script_reader.h"
#include "script/setting_rules.h"
#include "terminal/terminal_strings.h"
#include "tests/unit/test_form.h"

namespace {

// Applies an option line (the text after its '-'); returns the error number.
int option(const std::string& text, int current_field = 0) {
    // Scratch space for the reader, needed only while this one line is read.
    char scratch[256];
    // The reader belongs to the global state, so the field number is set on each call and does not
    // linger from an earlier one.
    reader().current_field = static_cast<int16_t>(current_field);
    try {
        read_option_line(reader(), text.c_str(), scratch);
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
        // The exception holds only the status, so the number is taken from error_record. Zero
        // stands for a line read without error.
        return error_record.number;
    }
    return 0;
}

// The list passed in is a head that holds no entry itself, so counting starts at its next pointer.
int entry_count(const FieldEntry& list) {
    int n = 0;
    for (const FieldEntry* e = list.next; e; e = e->next) ++n;
    return n;
}

// Options write to the form, the reader, the terminal strings and the error record, so the whole
// global state is reset before and after each test.
class ScriptOptionLine : public ::testing::Test {
protected:
    void SetUp() override { reset_global_state(); }
    void TearDown() override { reset_global_state(); }
};

TEST_F(ScriptOptionLine, ValidLinesAssignTheSettings) {
    // The check is a function because it has to look at the settings after the line has been
    // applied, not when the table is built.
    struct Case {
        const char* text;
        std::function<bool()> holds;
    };
    // Letters without an argument can be joined, as in lP, and a number may touch its letter, as
    // in t8. A hyphen after a blank starts the next option, and # begins a comment. An optional
    // number is taken only if a digit follows, so "w -l" gives w its default row and then reads l.
    const std::vector<Case> cases = {
        {"lP", [] { return form().settings.keep_values && form().settings.command_output_mode == 0; }},
        {"q -l", [] { return form().settings.quote_references && form().settings.keep_values; }},
        {"lR", [] { return form().settings.replace_defaults && form().settings.keep_values; }},
        {"lt8", [] { return form().settings.keep_values && form().settings.tab_width == 8; }},
        {"l -t 8 -c !", [] { return form().settings.tab_width == 8 && form().settings.field_mark == '!'; }},
        {"l\t-t\t8", [] { return form().settings.tab_width == 8; }},
        {"M # comment", [] { return !form().settings.low_memory_stop; }},
        {"l#x", [] { return form().settings.keep_values; }},
        {"t8#", [] { return form().settings.tab_width == 8; }},
        {"t 8 ", [] { return form().settings.tab_width == 8; }},
        {"KVX", [] { return form().settings.terminal_options == (TOPT_FKEY_TAKEOVER | TOPT_SCREEN_SAVE | TOPT_MODE_SWITCH); }},
        {"JQD", [] { return !form().settings.input_method_control && form().settings.quick_output && form().settings.debug_report; }},
        {"E", [] { return error_record.to_stdout; }},
        {"r 5 -L30", [] { return form().settings.run_counter == 5 && form().settings.screen_lines == 30; }},
        {"h", [] { return !form().history_settings.history_recording; }},
        {"h # no number", [] { return !form().history_settings.history_recording; }},
        {"h 5", [] { return form().history_settings.history_recording && find_entry(&form().no_history, 5) != nullptr; }},
        {"h5 -h 5", [] { return entry_count(form().no_history) == 1; }},
        {"m 50", [] { return form().history_settings.history_limit == 50 && entry_count(form().history_limits) == 0; }},
        {"m 50 -l", [] { return form().history_settings.history_limit == 50 && form().settings.keep_values; }},
        {"m 3 10", [] {
             // With two numbers the first is the field and the second its limit, kept in the
             // entry's kind. The general limit stays at 30.
             const FieldEntry* e = find_entry(&form().history_limits, 3);
             return form().history_settings.history_limit == 30 && e && e->kind == 10;
         }},
        {"m 3 10 -m3 20", [] {
             // A second limit for the same field replaces the first: one entry remains, with 20.
             const FieldEntry* e = find_entry(&form().history_limits, 3);
             return entry_count(form().history_limits) == 1 && e && e->kind == 20;
         }},
        {"u-", [] { return !form().history_settings.dedup; }},
        {"u- -u +", [] { return form().history_settings.dedup; }},
        {"s 3", [] { return form().settings.search_level == 3; }},
        {"s0", [] { return form().settings.search_level == 0; }},
        {"c!", [] { return form().settings.field_mark == '!'; }},
        {"b ~ -p $", [] { return form().settings.narrowing_mark == '~' && form().settings.parameter_mark == '$'; }},
        {"f out.txt", [] { return form().settings.has_output_file && form().settings.output_file == "out.txt" && !form().settings.output_append; }},
        {"f+ out.txt -f new.txt", [] {
             // The append flag set by f+ survives a later plain f; only the name changes.
             return form().settings.output_file == "new.txt" && form().settings.output_append;
         }},
        {"c ! -H hist.zvl", [] {
             // H records the field mark in force when it is read. Here that is !, while in "Hh -c
             // !" the mark changes too late and > is recorded.
             return form().settings.has_history_file && form().settings.history_file == "hist.zvl" && form().settings.history_mark == '!';
         }},
        {"Hh -c !", [] { return form().settings.history_file == "h" && form().settings.history_mark == '>'; }},
        {"I? zvopt-no-such-file", [] { return true; }},
        {"w", [] { return form().settings.preview_row == PREVIEW_LAST_ROW; }},
        {"w 3", [] { return form().settings.preview_row == 3; }},
        {"w3 -l", [] { return form().settings.preview_row == 3 && form().settings.keep_values; }},
        {"w -l", [] { return form().settings.preview_row == PREVIEW_LAST_ROW && form().settings.keep_values; }},
        {"w # no row", [] { return form().settings.preview_row == PREVIEW_LAST_ROW; }},
        {"l", [] { return form().settings.preview_row == PREVIEW_OFF; }},
        {"i 30 -l", [] { return form().settings.timeout_seconds == 30 && form().settings.keep_values; }},
        {"i5", [] { return form().settings.timeout_seconds == 5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Without a reset, settings from an earlier line could satisfy the check of a later one.
        reset_global_state();
        EXPECT_EQ(option(c.text), 0) << error_record.context;
        EXPECT_TRUE(c.holds());
    }
}

TEST_F(ScriptOptionLine, Errors) {
    struct Case {
        const char* text;
        int error;
        const char* context;
    };
    // Errors 51 and 52 differ by position: 51 is for text after a blank that starts no option, as
    // in "l x", and 52 for a character inside a group that is no option letter, as in "hx" or the
    // hyphen of "l-t8". A hyphen followed by a blank or by nothing is 39, and one followed by # is
    // 40.
    const std::vector<Case> cases = {
        {"", 39, ""},
        {" l", 39, ""},
        {"\tl", 39, ""},
        {"l -", 39, ""},
        {"l - l", 39, ""},
        {"#", 40, ""},
        {"l -#", 40, ""},
        {"tx", 14, ""},
        {"i", 127, ""},
        {"i x", 127, ""},
        {"t", 14, ""},
        {"m", 15, ""},
        {"m x", 15, ""},
        {"r", 16, ""},
        {"L x", 17, ""},
        {"T vt100", 18, ""},
        {"T", 18, ""},
        {"T P", 18, ""},
        {"c ", 36, ""},
        {"b", 37, ""},
        {"p\t", 38, ""},
        {"c #", 41, ""},
        {"c 5", 42, ""},
        {"c <", 46, ""},
        {"b #", 43, ""},
        {"b [", 44, ""},
        {"b >", 47, ""},
        {"p \\", 45, ""},
        {"p >", 48, ""},
        {"p A", 49, ""},
        {"h x", 51, " (`x')"},
        {"l x", 51, " (`x')"},
        {"l -t8 y", 51, " (`y')"},
        {"hx", 52, " (`x')"},
        {"z", 52, " (`z')"},
        {"t8x", 52, " (`x')"},
        {"l-t8", 52, " (`-')"},
        {"u+x", 52, " (`x')"},
        {"f", 53, " (-f \xb5\xcc\xdf\xbc\xae\xdd)"},   // " (-f ｵﾌﾟｼｮﾝ)"
        {"f+  ", 53, " (-f \xb5\xcc\xdf\xbc\xae\xdd)"},
        {"H", 53, " (-H \xb5\xcc\xdf\xbc\xae\xdd)"},  // " (-H ｵﾌﾟｼｮﾝ)"
        {"s5", 54, ""},
        {"s", 54, ""},
        {"s x", 54, ""},
        {"u", 58, ""},
        {"u x", 58, ""},
        {"t 99999", 61, ""},
        {"m 3 40000", 61, ""},
        {"S words", 91, ""},
        {"S? words", 91, ""},
        {"I", 35, ""},
        {"I?  ", 35, ""},
        {"f %ZVOPT_NO_CLOSE", 63, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        reset_global_state();
        // The context is compared as well, so an error that should give no detail must leave it
        // empty.
        EXPECT_EQ(option(c.text), c.error);
        EXPECT_STREQ(error_record.context, c.context);
    }
}

TEST_F(ScriptOptionLine, TerminalTypes) {
    struct Case {
        const char* text;
        uint16_t type;
        const char* cursor_on;
        const char* cursor_off;
    };
    // A name is recognised by its beginning and in either case, so pc98xyz counts as pc98. Types
    // add up as bits, while the cursor strings come from the last type given: "T pc98 -T fm" has
    // both bits and the strings of fm.
    const std::vector<Case> cases = {
        {"T pc9801", TERM_PC98, "\x1b[>5l", "\x1b[>5h"},
        {"T PC98", TERM_PC98, "\x1b[>5l", "\x1b[>5h"},
        {"T98", TERM_PC98, "\x1b[>5l", "\x1b[>5h"},
        {"T j3100", TERM_J3, "\x1b[>5l", "\x1b[>5h"},
        {"T FMR50", TERM_FMOA, "\x1b[0v", "\x1b[1v"},
        {"T oasys", TERM_FMOA, "\x1b[0v", "\x1b[1v"},
        {"T pc98 -T fm", TERM_PC98 | TERM_FMOA, "\x1b[0v", "\x1b[1v"},
        {"T fm -T j3", TERM_J3 | TERM_FMOA, "\x1b[>5l", "\x1b[>5h"},
        {"T pc98xyz#comment", TERM_PC98, "\x1b[>5l", "\x1b[>5h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        reset_global_state();
        EXPECT_EQ(option(c.text), 0);
        EXPECT_EQ(form().settings.terminal_type, c.type);
        EXPECT_STREQ(term_strings[TS_CURSOR_ON], c.cursor_on);
        EXPECT_STREQ(term_strings[TS_CURSOR_OFF], c.cursor_off);
    }
    reset_global_state();
    // Called directly to see the rest: the name ends at the blank, and the next option stays
    // unread.
    const char* rest = set_terminal_type(form().settings, "J3100 -l");
    EXPECT_STREQ(rest, " -l");
}

TEST_F(ScriptOptionLine, StringSettingsReadWordsWithReferences) {
    setenv("ZVOPT_DIR", "/var/tmp", 1);
    // Both names go through word reading, so %ZVOPT_DIR% is replaced and the doubled mark in
    // out%%.txt becomes a single %.
    EXPECT_EQ(option("f %ZVOPT_DIR%/out%%.txt -H %ZVOPT_DIR%/h"), 0);
    EXPECT_EQ(form().settings.output_file, "/var/tmp/out%.txt");
    EXPECT_EQ(form().settings.history_file, "/var/tmp/h");
    unsetenv("ZVOPT_DIR");
}

TEST_F(ScriptOptionLine, FileNamesAreHeldInTheBoundedHeap) {
    for (const char* text : {"f out.txt", "H hist.zvl"}) {
        SCOPED_TRACE(text);
        reset_global_state();
        // Sets the limit to what is already in use, so the first allocation for the name must
        // fail.
        heap_set_limit(heap_in_use());
        char scratch[256];
        int status = 0;
        // Does not go through option(), because running out of memory exits with status 2 and that
        // helper expects 1.
        try {
            read_option_line(reader(), text, scratch);
        } catch (const ProgramExit& e) {
            status = e.status;
        }
        EXPECT_EQ(status, 2);
        EXPECT_EQ(error_record.oom_site, 12);
    }
    // Each new name releases the one it replaces.
    reset_global_state();
    // Leaves 2000 spare bytes. Fifty rounds of two 200-byte names come to 20000 bytes, so the loop
    // can finish only if each old name is given back.
    heap_set_limit(heap_in_use() + 2000);
    const std::string name(200, 'n');
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(option("f " + name + " -H " + name), 0);
    }
    EXPECT_EQ(form().settings.output_file, name);
    // Raises the limit to 64 MiB, so that later tests do not run into the small one set here.
    heap_set_limit(std::size_t{64} << 20);
}

TEST_F(ScriptOptionLine, KeyAndTerminalStringDefinitionsTakeTheRestOfTheOption) {
    // The definition consumes its offset and letters and returns the rest, from which the option
    // reader goes on with l.
    EXPECT_EQ(option("k 5 QS -l"), 0);
    EXPECT_EQ(form().keys.default_map.keys[5], 0x11);
    EXPECT_EQ(form().keys.default_map.keys[6], 0x13);
    EXPECT_TRUE(form().settings.keep_values);
    // F skips the blanks before its key number.
    EXPECT_EQ(option("F  107 '^[[2J' -P"), 0);
    EXPECT_STREQ(term_strings[TS_CLEAR], "\x1b[2J");
    // The P behind the closing quote is read as an option of its own.
    EXPECT_EQ(form().settings.command_output_mode, 0);
}

}  // namespace
