// The lexical routines shared by the script parsers, and the mark checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/unit/test_form.h"
#include "errors/error_report.h"
#include "script/lexical.h"
#include "script/setting_rules.h"

namespace {

// Fixture for the lexical routines. Their errors go to the global error_record, and parameter
// marks are resolved from the process environment, so both are cleaned around each test.
class ScriptLexical : public ::testing::Test {
protected:
    void SetUp() override {
        reset_error_record();
        // Tests rely on this variable being absent, even if the environment they were started in
        // has it.
        unsetenv("ZVLEX_UNSET");
    }
    void TearDown() override {
        reset_error_record();
        unsetenv("ZVLEX_VALUE");
        unsetenv("ZVLEX_LONG");
    }
};

// Runs f and returns the error number it raised, 0 when it raised none.
template <typename F>
int error_of(F f) {
    // The exception carries only the exit status, so the number has to come from error_record. A
    // caller that goes through several cases resets that record between them.
    try {
        f();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
        return error_record.number;
    }
    return 0;
}

TEST_F(ScriptLexical, BlankSkippingAndLineEnds) {
    EXPECT_STREQ(skip_blanks(" \t x, y"), "x, y");
    EXPECT_STREQ(skip_blanks(",x"), ",x");
    // Separators are blanks, tabs and commas, while skip_blanks stops at a comma.
    EXPECT_STREQ(skip_separators(" ,\t,x y"), "x y");
    EXPECT_STREQ(skip_blanks(""), "");

    // An array and not a literal, because cut_line_end writes into its argument. It cuts at the
    // first newline, so "def" goes too.
    char line[] = "abc\ndef\n";
    cut_line_end(line);
    EXPECT_STREQ(line, "abc");
    char plain[] = "no newline";
    cut_line_end(plain);
    EXPECT_STREQ(plain, "no newline");
}

TEST_F(ScriptLexical, NumbersStopAtTheFirstNonDigitAndAreBoundedAt32767) {
    struct Case {
        const char* text;
        int value;
        const char* rest;
        int error;
    };
    const std::vector<Case> cases = {
        {"123x", 123, "x", 0},
        {"0007 ", 7, " ", 0},
        {"32767", 32767, "", 0},
        {"32768", 0, nullptr, 61},
        {"99999999999999999999", 0, nullptr, 61},  // no overflow before the check
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Clears the number left by an earlier failing case, so that it cannot pass for this one.
        reset_error_record();
        int value = -1;
        const char* rest = nullptr;
        // The result is assigned inside the lambda, as an error leaves read_number without
        // returning. In that case neither value nor rest is checked.
        EXPECT_EQ(error_of([&] { rest = read_number(c.text, value); }), c.error);
        if (c.error == 0) {
            EXPECT_EQ(value, c.value);
            EXPECT_STREQ(rest, c.rest);
        }
    }
}

TEST_F(ScriptLexical, WordsResolveParameterMarksAndStopAtBlanks) {
    setenv("ZVLEX_VALUE", "/opt/z", 1);
    struct Case {
        const char* text;
        const char* word;
        const char* rest;
    };
    // A doubled mark gives one literal mark, and an unset variable gives nothing, so
    // %ZVLEX_UNSET%/x becomes /x. A # does not end a word.
    const std::vector<Case> cases = {
        {"abc def", "abc", " def"},
        {"a\tb", "a", "\tb"},
        {"a%%b", "a%b", ""},
        {"%ZVLEX_VALUE%/x y", "/opt/z/x", " y"},
        {"%ZVLEX_UNSET%/x", "/x", ""},
        {"#x", "#x", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char dest[256];
        const char* rest = read_word(c.text, dest, form().settings.parameter_mark);
        EXPECT_STREQ(dest, c.word);
        EXPECT_STREQ(rest, c.rest);
    }
}

TEST_F(ScriptLexical, WordsFollowTheParameterMarkSetting) {
    setenv("ZVLEX_VALUE", "v", 1);
    set_parameter_mark(form().settings, '$');
    char dest[256];
    // With $ as the mark, % is an ordinary character: %a is copied, $$ gives $, b is copied, and
    // the reference gives v.
    read_word("%a$$b$ZVLEX_VALUE$", dest, form().settings.parameter_mark);
    EXPECT_STREQ(dest, "%a$bv");
}

TEST_F(ScriptLexical, WordAndVariableNameLimits) {
    // The longest variable name accepted has 125 characters. It is set to a short value, so that
    // case tests the name's length and not the word's.
    const std::string name125(125, 'N');
    const std::string name126(126, 'N');
    setenv(name125.c_str(), "ok", 1);
    setenv("ZVLEX_LONG", std::string(200, 'v').c_str(), 1);
    struct Case {
        std::string text;
        int error;
    };
    // A word may have up to 254 bytes, counted after references are replaced: 54 letters and a
    // value of 200 fit, one letter more raises 64. A doubled mark counts as the one byte it
    // yields, so 253 letters and %% still fit. A name that meets a blank, a tab or the end of the
    // text before its closing mark raises 63.
    const std::vector<Case> cases = {
        {std::string(254, 'w'), 0},
        {std::string(255, 'w'), 64},
        {std::string(54, 'w') + "%ZVLEX_LONG%", 0},    // 254 with the inserted text
        {std::string(55, 'w') + "%ZVLEX_LONG%", 64},   // 255 with it
        {std::string(253, 'w') + "%%", 0},
        {std::string(254, 'w') + "%%", 64},
        {"%" + name125 + "%", 0},
        {"%" + name126 + "%", 64},
        {"%NOCLOSE", 63},
        {"%A B%", 63},
        {"%A\tB%", 63},
        {"%", 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        reset_error_record();
        char dest[256];
        EXPECT_EQ(error_of([&] { read_word(c.text.c_str(), dest, form().settings.parameter_mark); }), c.error);
    }
    // The fixture does not know this name, so the test removes it itself.
    unsetenv(name125.c_str());
}

TEST_F(ScriptLexical, EnvironmentReferenceYieldsValueOrNone) {
    setenv("ZVLEX_VALUE", "hello", 1);
    const char* value = nullptr;
    // The text starts behind the opening mark, which the caller has already consumed. The rest
    // begins after the closing one.
    const char* rest = read_env_reference("ZVLEX_VALUE%tail", value, '%');
    EXPECT_STREQ(value, "hello");
    EXPECT_STREQ(rest, "tail");
    rest = read_env_reference("ZVLEX_UNSET%", value, '%');
    // An unset variable is reported as a null value and is no error at this level.
    EXPECT_EQ(value, nullptr);
    EXPECT_STREQ(rest, "");
}

// ---- The mark checks

enum Mark { FIELD, NARROWING, PARAMETER };

void set_mark(Mark mark, char c) {
    switch (mark) {
    case FIELD: set_field_mark(form().settings, c); break;
    case NARROWING: set_narrowing_mark(form().settings, c); break;
    case PARAMETER: set_parameter_mark(form().settings, c); break;
    }
}

TEST_F(ScriptLexical, MarkChecksRaiseTheFirstRuleThatFails) {
    struct Case {
        Mark mark;
        char c;
        int error;
    };
    // The rules differ by mark: % is refused as field mark because it is the default parameter
    // mark, yet free as narrowing mark. Shift-JIS lead bytes such as 0x81 and 0xE0 raise the first
    // error of each mark, while the single byte 0xB1 is a valid field mark.
    const std::vector<Case> cases = {
        {FIELD, '\x01', 11}, {FIELD, '\x7f', 11}, {FIELD, '\x81', 11}, {FIELD, '\xe0', 11},
        {FIELD, '#', 41}, {FIELD, '-', 41}, {FIELD, '"', 41}, {FIELD, '\'', 41}, {FIELD, '\\', 41},
        {FIELD, '5', 42}, {FIELD, '[', 42},
        {FIELD, '<', 46}, {FIELD, '%', 46},
        {FIELD, '!', 0}, {FIELD, 'f', 0}, {FIELD, '\xb1', 0},
        {NARROWING, '\x1f', 12}, {NARROWING, '\xfd', 12},
        {NARROWING, '#', 43}, {NARROWING, '"', 43}, {NARROWING, '\'', 43}, {NARROWING, '\\', 43},
        {NARROWING, '0', 44}, {NARROWING, '[', 44},
        {NARROWING, '>', 47},
        {NARROWING, '%', 0}, {NARROWING, '-', 0}, {NARROWING, '~', 0},
        {PARAMETER, '\x05', 13}, {PARAMETER, '\x80', 13},
        {PARAMETER, '\\', 45},
        {PARAMETER, '>', 48},
        {PARAMETER, 'A', 49}, {PARAMETER, '@', 49}, {PARAMETER, '[', 49}, {PARAMETER, '~', 49},
        {PARAMETER, '\xa0', 49}, {PARAMETER, '\xdf', 49},
        {PARAMETER, '$', 0}, {PARAMETER, '5', 0}, {PARAMETER, '#', 0}, {PARAMETER, '<', 0},
    };
    for (const Case& c : cases) {
        // Goes through unsigned char so that a byte such as 0x81 is not printed as a sign-extended
        // negative number.
        SCOPED_TRACE(testing::Message() << "mark " << c.mark << " byte 0x" << std::hex
                                        << static_cast<int>(static_cast<unsigned char>(c.c)));
        // Each case starts from the default marks, since the checks compare a new mark with the
        // ones in force.
        form().settings = Settings{};
        reset_error_record();
        EXPECT_EQ(error_of([&] { set_mark(c.mark, c.c); }), c.error);
        const char stored = c.mark == FIELD       ? form().settings.field_mark
                            : c.mark == NARROWING ? form().settings.narrowing_mark
                                                  : form().settings.parameter_mark;
        // The defaults: a refused character must leave the old mark in place.
        const char before = c.mark == FIELD ? '>' : c.mark == NARROWING ? '<' : '%';
        EXPECT_EQ(stored, c.error == 0 ? c.c : before);
    }
}

TEST_F(ScriptLexical, MarksAreCheckedAgainstTheMarksInForce) {
    // Once the field mark is !, the narrowing mark may not take it, although ! is no default mark.
    set_field_mark(form().settings, '!');
    EXPECT_EQ(error_of([] { set_narrowing_mark(form().settings, '!'); }), 47);
    form().settings = Settings{};
    EXPECT_EQ(error_of([] { set_parameter_mark(form().settings, '>'); }), 48);
    form().settings = Settings{};
    set_narrowing_mark(form().settings, '%');  // may equal the parameter mark
    EXPECT_EQ(error_of([] { set_field_mark(form().settings, '%'); }), 46);
    form().settings = Settings{};
    set_field_mark(form().settings, '!');
    set_parameter_mark(form().settings, '>');  // '>' is free once the field mark moved
    EXPECT_EQ(form().settings.parameter_mark, '>');
}

TEST_F(ScriptLexical, AFreshFormHasEveryDefault) {
    // Changes a few settings away from their defaults, so that the checks after new_form show a
    // real reset.
    form().settings.tab_width = 9;
    form().settings.output_file = std::string("x");
    form().settings.has_output_file = true;
    set_field_mark(form().settings, '!');
    new_form();
    EXPECT_EQ(form().settings.field_mark, '>');
    EXPECT_EQ(form().settings.tab_width, 4);
    EXPECT_FALSE(form().settings.has_output_file);
    EXPECT_TRUE(form().settings.output_file.empty());
    EXPECT_EQ(form().history_settings.history_limit, 30);
    EXPECT_EQ(form().settings.screen_lines, 24);
    EXPECT_TRUE(form().history_settings.dedup);
    EXPECT_TRUE(form().settings.low_memory_stop);
}

}  // namespace
