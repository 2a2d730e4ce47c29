/*
 * Feeds made-up command lines to read_command_line and checks how each one ends: at a script
 * argument, in the usage text, or with a recorded error number. Every test goes through
 * read_words, which starts a fresh form and error record, runs the reader with its messages
 * captured, and packs the result into an Outcome. What the options set is not in the Outcome;
 * tests read it afterwards from the global form() and error_record, so those checks hold only
 * until the next read_words. A table drives the checks on how a line ends, and separate tests
 * cover the settings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/unit/test_form.h"
#include "driver/command_line.h"
#include "errors/error_report.h"
#include "platform/streams.h"
#include "script/setting_rules.h"

namespace {

// Compared byte for byte with the captured messages, so a change to the program's usage text or
// version must be made here too.
constexpr const char* USAGE_TEXT =
    "Zarvel version 1.3\n Usage: zarvel [options] <script file> [arguments]\n";

// An Outcome keeps its defaults for whatever did not happen: status stays 0 when the reader
// returns, and index stays 0 when it throws, because the assignment never completes.
struct Outcome {
    bool ended = false;  // ProgramExit thrown
    int status = 0;
    int index = 0;  // script argument, when not ended
    // Filled on both paths, so a test can also show that a successful read printed nothing.
    std::string err;
};

// Reads a command line "zarvel <words...>" into a fresh form.
Outcome read_words(const std::vector<std::string>& words) {
    // The form and the error record are global, so without these two resets an option or error
    // from an earlier call would show up in this one.
    new_form();
    reset_error_record();
    std::vector<std::string> storage{"zarvel"};
    // All words must be in place before argv is built: growing the vector later could move the
    // strings and leave the pointers dangling.
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& w : storage) argv.push_back(w.data());
    // Mirrors what main receives: a null pointer ends argv but is not counted, as argc comes from
    // storage. The program name is index 0, so the first of the given words is index 1.
    argv.push_back(nullptr);
    Outcome outcome;
    message_stream().capture_begin();
    try {
        outcome.index = read_command_line(form(), static_cast<int>(storage.size()), argv.data());
    } catch (const ProgramExit& e) {
        outcome.ended = true;
        outcome.status = e.status;
    }
    // Taken after the catch, so the capture ends whether the reader returned or threw ProgramExit.
    outcome.err = message_stream().capture_take();
    return outcome;
}

// Decides how a row's value is read: an argv index for SCRIPT_AT, an error number for ERROR, and
// nothing for USAGE.
enum Expect { SCRIPT_AT, USAGE, ERROR };

struct ShapeCase {
    const char* label;
    std::vector<std::string> words;
    Expect expect;
    int value;  // index of the script argument, or the error number
    // Rows that leave this out expect the usage text alone. A given problem brings its own
    // newline, since the test simply puts it in front of the usage text.
    const char* problem = "";  // usage: the line before the usage text
};

class StartCommandLineShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(StartCommandLineShape, EndsWhereItShould) {
    const ShapeCase& c = GetParam();
    Outcome o = read_words(c.words);
    switch (c.expect) {
    case SCRIPT_AT:
        EXPECT_FALSE(o.ended);
        // The index counts the program name: for -t 8 form, argv is zarvel, -t, 8, form, so the
        // script is at 3, while -t8 form gives 2.
        EXPECT_EQ(o.index, c.value);
        EXPECT_EQ(o.err, "");
        break;
    case USAGE:
        EXPECT_TRUE(o.ended);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, std::string(c.problem) + USAGE_TEXT);
        // Usage and error endings both have status 1; only the error number, zero here, tells them
        // apart.
        EXPECT_EQ(error_record.number, 0);
        break;
    case ERROR:
        EXPECT_TRUE(o.ended);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(error_record.number, c.value);
        EXPECT_STREQ(error_record.context, "");
        EXPECT_STREQ(error_record.source, "<command line>");
        EXPECT_EQ(error_record.line, 0);
        EXPECT_EQ(o.err, "") << "the option reader itself writes nothing";
        break;
    }
}

// Rows with two faults pin the reading order, as the first one met decides. With -K -t x the
// unknown letter wins over the bad number, and -t x without a script gives 14, not the usage text.
// When both marks are set to the same character, the option read second names the error: -b ! -c !
// gives 46, -c ! -b ! gives 47.
const ShapeCase shape_cases[] = {
    // The script argument and where the options end.
    {"script_only", {"form"}, SCRIPT_AT, 1},
    {"arguments_after_script", {"form", "a", "b"}, SCRIPT_AT, 1},
    {"grouped_letters", {"-lhP", "form", "a"}, SCRIPT_AT, 2},
    {"argument_attached", {"-t8", "form"}, SCRIPT_AT, 2},
    {"argument_next_word", {"-t", "8", "form"}, SCRIPT_AT, 3},
    {"group_ending_in_argument_letter", {"-lt", "8", "form"}, SCRIPT_AT, 3},
    {"group_with_attached_argument", {"-lt8", "form"}, SCRIPT_AT, 2},
    {"argument_may_look_like_option", {"-b", "-l", "form"}, SCRIPT_AT, 3},
    {"double_dash_skipped", {"--", "-l"}, SCRIPT_AT, 2},
    {"long_words_end_the_options", {"--init", "form"}, SCRIPT_AT, 2},
    {"completion_is_known", {"--completion", "form"}, SCRIPT_AT, 2},
    {"lone_dash_is_script", {"-", "a"}, SCRIPT_AT, 1},
    {"lone_dash_after_options", {"-l", "-", "a"}, SCRIPT_AT, 2},
    {"first_non_option_ends", {"form", "-K"}, SCRIPT_AT, 1},
    {"empty_word_is_script", {""}, SCRIPT_AT, 1},
    // The long options of values and of running without a person go on
    // with the options, letters after them too.
    {"long_options_go_on", {"--batch", "-l", "--json", "form"}, SCRIPT_AT, 4},
    {"long_argument_next_word", {"--set", "a=b", "--answers", "-x", "form"}, SCRIPT_AT, 5},
    {"long_argument_after_equals", {"--set=a=b", "--timeout=5", "form"}, SCRIPT_AT, 3},
    {"double_dash_after_long_option", {"--batch", "--", "-l"}, SCRIPT_AT, 3},
    {"script_after_long_option", {"--batch", "form", "--json"}, SCRIPT_AT, 2},
    // The usage text.
    {"nothing", {}, USAGE, 0},
    {"options_without_script", {"-l"}, USAGE, 0},
    {"double_dash_without_script", {"--"}, USAGE, 0},
    {"letter_K", {"-K", "form"}, USAGE, 0, "zarvel: unknown option `-K'\n"},
    {"letter_V", {"-V", "form"}, USAGE, 0, "zarvel: unknown option `-V'\n"},
    {"letter_X_in_group", {"-lX", "form"}, USAGE, 0, "zarvel: unknown option `-X'\n"},
    {"unknown_letter", {"-z", "form"}, USAGE, 0, "zarvel: unknown option `-z'\n"},
    {"unknown_long_word", {"--x", "form"}, USAGE, 0, "zarvel: unknown option `--x'\n"},
    {"double_byte_letter_named_whole", {"-\x82\xa0", "form"}, USAGE, 0, "zarvel: unknown option `-\x82\xa0'\n"},
    {"long_word_is_whole", {"--helpme"}, USAGE, 0, "zarvel: unknown option `--helpme'\n"},
    {"colon_is_no_letter", {"-:", "form"}, USAGE, 0, "zarvel: unknown option `-:'\n"},
    {"dash_inside_group", {"-l-", "form"}, USAGE, 0, "zarvel: unknown option `--'\n"},
    {"missing_argument", {"-t"}, USAGE, 0, "zarvel: option `-t' needs an argument\n"},
    {"missing_long_argument", {"--set"}, USAGE, 0, "zarvel: option `--set' needs an argument\n"},
    {"flag_takes_no_equals", {"--batch=1", "form"}, USAGE, 0, "zarvel: unknown option `--batch=1'\n"},
    {"long_prefix_is_no_option", {"--bat", "form"}, USAGE, 0, "zarvel: unknown option `--bat'\n"},
    {"missing_argument_in_group", {"-lc"}, USAGE, 0, "zarvel: option `-c' needs an argument\n"},
    {"number_but_no_script", {"-t", "8"}, USAGE, 0},
    {"usage_before_later_error", {"-K", "-t", "x", "form"}, USAGE, 0, "zarvel: unknown option `-K'\n"},
    // Errors, met in reading order (before the script check).
    {"tab_without_number", {"-t", "x", "form"}, ERROR, 14},
    {"tab_error_without_script", {"-t", "x"}, ERROR, 14},
    {"argument_taken_from_next_option", {"-t", "-l", "form"}, ERROR, 14},
    {"limit_without_number", {"-mx", "form"}, ERROR, 15},
    {"run_counter_empty", {"-r", "", "form"}, ERROR, 16},
    {"search_level_5", {"-s5", "form"}, ERROR, 54},
    {"timeout_without_number", {"--timeout", "x", "form"}, ERROR, 127},
    {"search_level_letter", {"-s", "a", "form"}, ERROR, 54},
    {"dedup_other", {"-u", "x", "form"}, ERROR, 58},
    {"dedup_empty", {"-u", "", "form"}, ERROR, 58},
    {"number_32768", {"-t", "32768", "form"}, ERROR, 61},
    {"number_very_long", {"-r", "99999999999999999999999999", "form"}, ERROR, 61},
    {"field_mark_hash", {"-c", "#", "form"}, ERROR, 41},
    {"field_mark_dash", {"-c", "-", "form"}, ERROR, 41},
    {"field_mark_digit", {"-c5", "form"}, ERROR, 42},
    {"field_mark_equals_narrowing", {"-c", "<", "form"}, ERROR, 46},
    {"field_mark_empty", {"-c", "", "form"}, ERROR, 11},
    {"narrowing_mark_quote", {"-b\"", "form"}, ERROR, 43},
    {"parameter_mark_letter", {"-p", "A", "form"}, ERROR, 49},
    {"narrowing_then_field_mark", {"-b", "!", "-c", "!", "form"}, ERROR, 46},
    {"field_then_narrowing_mark", {"-c", "!", "-b", "!", "form"}, ERROR, 47},
};

INSTANTIATE_TEST_SUITE_P(Cases, StartCommandLineShape, testing::ValuesIn(shape_cases),
                         [](const testing::TestParamInfo<ShapeCase>& info) {
                             // The label becomes part of the test's name, so googletest needs it
                             // to be unique and made of letters, digits and underscores only.
                             return std::string(info.param.label);
                         });

TEST(StartCommandLineSettings, LongOptionsSetTheirSettings) {
    Outcome o = read_words({"--batch", "--json", "--set", "a=1", "--set=b=x y", "--answers", "f", "--answers", "g",
                            "--record", "r", "--timeout", "90x", "form"});
    // Stops the test here, because settings checked after a refused line would say nothing about
    // the options.
    ASSERT_FALSE(o.ended) << o.err;
    const Settings& s = form().settings;
    EXPECT_TRUE(s.batch);
    EXPECT_TRUE(s.json_output);
    // Repeated --set words pile up in order, and --set=b=x y is cut at its first equals sign only,
    // leaving b=x y. A repeated --answers instead replaces the earlier name, so g remains.
    EXPECT_EQ(s.set_words, (std::vector<std::string>{"a=1", "b=x y"}));
    EXPECT_EQ(s.answers_file, "g");
    EXPECT_EQ(s.record_file, "r");
    EXPECT_EQ(s.timeout_seconds, 90);
}

// The shell whose rules quote the values: --shell, else ZARVEL_SHELL, else
// sh; any other name ends with status 1.
TEST(StartCommandLineSettings, TheShellComesFromTheOptionOrTheEnvironment) {
    struct Case {
        const char* environment;  // nullptr: unset
        std::vector<std::string> words;
        // Not compared in refused rows, where sh is only a filler.
        ShellKind shell;
        bool refused;
    };
    // An empty variable counts as unset and gives sh, but an unknown name is refused from the
    // environment just as from the option.
    const Case cases[] = {
        {nullptr, {"form"}, ShellKind::sh, false},
        {nullptr, {"--shell", "fish", "form"}, ShellKind::fish, false},
        {nullptr, {"--shell=zsh", "form"}, ShellKind::zsh, false},
        {"bash", {"form"}, ShellKind::bash, false},
        {"bash", {"--shell", "fish", "form"}, ShellKind::fish, false},
        {"", {"form"}, ShellKind::sh, false},
        {nullptr, {"--shell", "csh", "form"}, ShellKind::sh, true},
        {"tcsh", {"form"}, ShellKind::sh, true},
    };
    for (const Case& c : cases) {
        // The environment outlives each row, so every row must set or clear the variable before
        // read_words looks at it.
        if (c.environment) {
            setenv("ZARVEL_SHELL", c.environment, 1);
        } else {
            unsetenv("ZARVEL_SHELL");
        }
        Outcome o = read_words(c.words);
        SCOPED_TRACE(c.words[0] + " " + (c.environment ? c.environment : "(unset)"));
        EXPECT_EQ(o.ended, c.refused) << o.err;
        if (c.refused) {
            EXPECT_EQ(o.status, 1);
            EXPECT_NE(o.err.find("takes sh, bash, zsh or fish"), std::string::npos) << o.err;
        } else {
            EXPECT_EQ(form().settings.shell, c.shell);
        }
    }
    // The last row leaves tcsh behind, which would make later command lines without --shell end
    // with status 1.
    unsetenv("ZARVEL_SHELL");
}

// --line takes the place of the script argument: nothing may follow it.
TEST(StartCommandLineSettings, ThePromptLineNeedsNoScript) {
    // The whole prompt line is a single argv word, so its blanks and the > arrive as plain text.
    Outcome o = read_words({"--shell", "bash", "--line", "cp a.txt > log"});
    ASSERT_FALSE(o.ended) << o.err;
    EXPECT_TRUE(form().settings.prompt_line);
    EXPECT_EQ(prompt_line_text(), "cp a.txt > log");
    Outcome extra = read_words({"--line", "cp a", "form"});
    EXPECT_TRUE(extra.ended);
    EXPECT_EQ(extra.status, 1);
}

TEST(StartCommandLineSettings, NumbersStopAtFirstNonDigit) {
    // Reading stops at the x and at the comma, giving 8 and 5, and zero is accepted as a run
    // counter.
    Outcome o = read_words({"-t", "8x", "-m5,6", "-r", "0", "form"});
    ASSERT_FALSE(o.ended);
    EXPECT_EQ(form().settings.tab_width, 8);
    EXPECT_EQ(form().history_settings.history_limit, 5);
    EXPECT_EQ(form().settings.run_counter, 0);

    // The largest number taken; 32768 is error 61 in the table above.
    o = read_words({"-t32767", "form"});
    ASSERT_FALSE(o.ended);
    EXPECT_EQ(form().settings.tab_width, 32767);
}

TEST(StartCommandLineSettings, CharacterOptionsTakeFirstByte) {
    Outcome o = read_words({"-s3x", "-u-", "-c!", "-b", "%", "form"});
    ASSERT_FALSE(o.ended);
    EXPECT_EQ(form().settings.search_level, 3);
    EXPECT_FALSE(form().history_settings.dedup);
    EXPECT_EQ(form().settings.field_mark, '!');
    EXPECT_EQ(form().settings.narrowing_mark, '%') << "the narrowing mark may equal the parameter mark";

    // The last -u wins, and only its first byte counts, so +x turns dedup on again.
    o = read_words({"-u-", "-u+x", "form"});
    ASSERT_FALSE(o.ended);
    EXPECT_TRUE(form().history_settings.dedup);
}

TEST(StartCommandLineSettings, FlagLetters) {
    // Looked at before the options are read, so that PREVIEW_LAST_ROW below is seen to be a
    // change.
    EXPECT_EQ(form().settings.preview_row, PREVIEW_OFF);
    Outcome o = read_words({"-lhqPQDEw", "form"});
    ASSERT_FALSE(o.ended);
    EXPECT_EQ(form().settings.preview_row, PREVIEW_LAST_ROW);
    EXPECT_TRUE(form().settings.keep_values);
    EXPECT_TRUE(form().settings.quote_references);
    EXPECT_FALSE(form().history_settings.history_recording);
    EXPECT_EQ(form().settings.command_output_mode, 0);
    EXPECT_TRUE(form().settings.quick_output);
    EXPECT_TRUE(form().settings.debug_report);
    // This flag lives in the error record rather than the form, so it is read_words'
    // reset_error_record that clears it between calls.
    EXPECT_TRUE(error_record.to_stdout);
    // Both of these stay on with this group of letters; -M turns off the pair, -J only the second.
    EXPECT_TRUE(form().settings.low_memory_stop);
    EXPECT_TRUE(form().settings.input_method_control);
}

TEST(StartCommandLineSettings, MClearsInputMethodControlTooButJDoesNotTouchLowMemoryStop) {
    Outcome o = read_words({"-M", "form"});
    ASSERT_FALSE(o.ended);
    EXPECT_FALSE(form().settings.low_memory_stop);
    EXPECT_FALSE(form().settings.input_method_control);

    // A new form is made for this call, so the values cleared by -M do not carry over.
    o = read_words({"-J", "form"});
    ASSERT_FALSE(o.ended);
    EXPECT_TRUE(form().settings.low_memory_stop);
    EXPECT_FALSE(form().settings.input_method_control);
}

TEST(StartCommandLineSettings, NothingAfterOptionsEndIsRead) {
    // After the double dash, -l is the script's name, so keep_values must stay off.
    Outcome o = read_words({"--", "-l"});
    ASSERT_FALSE(o.ended);
    EXPECT_FALSE(form().settings.keep_values);
    o = read_words({"form", "-l"});
    ASSERT_FALSE(o.ended);
    EXPECT_FALSE(form().settings.keep_values);
}

TEST(StartCommandLineSettings, LongWordsAreSafe) {
    // A number far too long for any integer type must end in the range error and not wrap round to
    // some accepted value.
    std::string word(100000, '7');
    Outcome o = read_words({"-t" + word, "form"});
    EXPECT_TRUE(o.ended);
    EXPECT_EQ(error_record.number, 61);
    // Fifty thousand letters still make one argv word, so the script that follows is at index 2.
    std::string group = "-" + std::string(50000, 'l');
    o = read_words({group, std::string(100000, 'f')});
    ASSERT_FALSE(o.ended);
    EXPECT_EQ(o.index, 2);
}

}  // namespace
