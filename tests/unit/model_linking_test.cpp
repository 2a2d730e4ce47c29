// Linking the definitions and per-field options into the field ring.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/startup.h"
#include "errors/error_report.h"
#include "script/field_definition.h"
#include "model/linking.h"
#include "model/records.h"
#include "platform/heap.h"
#include "script/setting_rules.h"
#include "tests/param_name.h"
#include "tests/unit/test_form.h"

namespace {

// The tests build a form by hand, run link_step over it and inspect the field ring that comes out,
// or the error it raised. Positions, definition lines and option entries go into the global form
// first. Then link() takes them over, and field() looks up the result by number. The form is
// shared state, so the fixture resets it before and after a test, and a test that links twice
// resets it in between. Parameterised suites derive from the same fixture and vary the definition
// line or the options.
#define FIELD_CTX(n) " (\x91\xe6 " #n " \x97\x93)"  // " (第 n 欄)"

using Texts = std::vector<std::string>;

// Walks from the newest string to the oldest and stops on coming back to the head. The head's own
// text is left out: for a text field it is the value, not a history string.
Texts along_next(const StringNode* head) {
    Texts out;
    for (const StringNode* s = head->next; s != head; s = s->next) out.emplace_back(s->text);
    return out;
}

// Gives the strings in the order they were written in the definition, which makes label and value
// pairs of a selection field readable.
Texts along_prev(const StringNode* head) {
    Texts out;
    for (const StringNode* s = head->prev; s != head; s = s->prev) out.emplace_back(s->text);
    return out;
}

// A status of -1 stands for linking that ran to its end; the refusals tested here give 1. The
// context is copied into a string, so it stays valid when the error record is reset.
struct Raised {
    int status = -1;
    int number = 0;
    std::string context;
};

class FieldsLinking : public ::testing::Test {
protected:
    // Linking refuses a form without screen lines with error 1, so a line is put in to let the
    // tests reach the field handling. Tests that reset the form midway must add it again.
    void SetUp() override {
        reset_global_state();
        append_line(&form().screen_lines, "a form");
    }
    void TearDown() override { reset_global_state(); }

    // The field number doubles as the row, with column 1, so fields with different numbers get
    // different rows. A repeated number is refused by insert_position and shows up as a failed
    // assertion.
    void place(int number, int width) {
        ASSERT_EQ(insert_position(&form().positions, number, width, 1, number), 0);
    }
    // The scratch buffer ends with this call, so nothing in the form may point into it afterwards.
    void define(const char* line) {
        char scratch[256];
        parse_field_definition(form(), line, scratch);
    }
    void define_all(const std::vector<const char*>& lines) {
        for (const char* line : lines) define(line);
    }
    // Turns the program's exit into a value that a test can compare. The error record is read
    // inside the handler, before a later step can reset it.
    Raised link() {
        try {
            link_step(form());
        } catch (const ProgramExit& e) {
            return {e.status, error_record.number, error_record.context};
        }
        return {};
    }
    // Gives null for a number that is not in the ring; the tests dereference the result directly
    // for numbers they have placed.
    Field* field(int number) { return find_field(&form().fields, number); }
};

// The two halves fail for opposite reasons: first a position without a screen line, then a screen
// line without a position. new_form drops the line added in SetUp. The context stays empty because
// no field is to blame.
TEST_F(FieldsLinking, FormWithoutScreenLinesOrFieldsIsRefused) {
    new_form();
    place(1, 3);
    Raised r = link();
    EXPECT_EQ(r.number, 1);
    EXPECT_EQ(r.context, "");

    new_form();
    append_line(&form().screen_lines, "no fields");
    r = link();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.number, 2);
    EXPECT_EQ(r.context, "");
}

TEST_F(FieldsLinking, UndefinedFieldIsAPlainTextField) {
    place(3, 10);
    Raised r = link();
    ASSERT_EQ(r.status, -1);
    Field* f = field(3);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->flags, 0x10);
    EXPECT_EQ(f->home, 0);
    EXPECT_EQ(f->history.count, 0);
    // No limit entry and no changed setting, so the default of 30 applies.
    EXPECT_EQ(f->history.limit, 30);
    EXPECT_EQ(f->history.off, 0);
    EXPECT_STREQ(f->strings->text, "");
    EXPECT_TRUE(along_next(f->strings).empty());
    // Linking uses up its input: the position tree and the definitions list are both empty
    // afterwards.
    EXPECT_EQ(form().positions.right, nullptr);
    EXPECT_EQ(form().definitions.next, nullptr);
}

TEST_F(FieldsLinking, DefinedButNotPlacedNamesTheFirstDefinedField) {
    place(3, 5);
    // Fields 9 and 8 are both defined without a place. Field 9 is reported because its definition
    // comes first, although 8 is the lower number.
    define_all({">3 'a'", ">9 'b'", ">8"});
    Raised r = link();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.number, 201);
    EXPECT_EQ(r.context, FIELD_CTX(9));
}

// The position 4 in the line counts from one and is stored from zero, so home is 3. The first
// string becomes the value in the ring's head, and the other two become history with the newest
// first.
TEST_F(FieldsLinking, TextFieldTakesKindHomeDefaultAndHistory) {
    place(3, 10);
    define(">3j 4 'def' 'x1' 'x2'");
    ASSERT_EQ(link().status, -1);
    Field* f = field(3);
    EXPECT_EQ(f->flags, 0x11);
    EXPECT_EQ(f->home, 3);
    EXPECT_STREQ(f->strings->text, "def");
    EXPECT_EQ(f->history.count, 2);
    EXPECT_EQ(along_next(f->strings), (Texts{"x2", "x1"}));
    EXPECT_EQ(along_prev(f->strings), (Texts{"x1", "x2"}));
}

struct CutCase {
    const char* line;
    const char* value;
    const char* history;  // the history string, kept whole; null for none
};

class FieldsWidthCut : public FieldsLinking, public ::testing::WithParamInterface<CutCase> {};

TEST_P(FieldsWidthCut, TextsAreCutToTheWidthAtWholeCharacters) {
    // The expected values of the cases rest on this width of 5 bytes.
    place(3, 5);
    define(GetParam().line);
    ASSERT_EQ(link().status, -1);
    Field* f = field(3);
    EXPECT_STREQ(f->strings->text, GetParam().value) << GetParam().line;
    // The history keeps its string whole; only the value is cut.
    EXPECT_EQ(along_next(f->strings), GetParam().history ? Texts{GetParam().history} : Texts{}) << GetParam().line;
}

// The test framework needs unique names made of plain characters, while these lines hold quotes
// and raw bytes. The index is passed along with the line for that.
std::string fields_width_cut_name(const ::testing::TestParamInfo<CutCase>& info) {
    return param_name(info.param.line, info.index);
}

// The width counts bytes. The text abcd plus a double-byte character has 6 bytes, and a cut at 5
// would split the pair, so 4 bytes remain. With abc and two pairs, 7 bytes, the cut at 5 falls
// between the pairs and keeps the first one whole.
INSTANTIATE_TEST_SUITE_P(Fields, FieldsWidthCut,
                         ::testing::Values(CutCase{">3 'abcdefg' 'abcdefg'", "abcde", "abcdefg"},
                                           CutCase{">3 'abcde\x82\xa0' 'abcde\x82\xa0'", "abcde", "abcde\x82\xa0"},
                                           CutCase{">3 'abcd\x82\xa0' 'abcd\x82\xa0z'", "abcd", "abcd\x82\xa0z"},
                                           CutCase{">3 'ab' 'ab'", "ab", "ab"},
                                           CutCase{">3d 'abc\x82\xa0\x82\xa0'", "abc\x82\xa0", nullptr}),
    fields_width_cut_name);

// With h the first string is not taken as the value: both strings go to the history and the value
// stays empty.
TEST_F(FieldsLinking, HistoryLineOnlyFieldIsAPlainTextField) {
    place(3, 10);
    define(">3h 'a' 'b'");
    ASSERT_EQ(link().status, -1);
    Field* f = field(3);
    EXPECT_EQ(f->flags, 0x10);
    EXPECT_STREQ(f->strings->text, "");
    EXPECT_EQ(f->history.count, 2);
    EXPECT_EQ(along_next(f->strings), (Texts{"b", "a"}));
}

// Both numbers are stored counting from zero: 2 gives the initial choice 1, and 3 gives home 2.
// The four strings make two choices, kept in the same ring that holds the history of a text field.
TEST_F(FieldsLinking, SelectionFieldTakesItsPairs) {
    place(4, 6);
    define(">4xj_ 2 3 'A' '1' 'B' '2'");
    ASSERT_EQ(link().status, -1);
    Field* f = field(4);
    EXPECT_EQ(f->flags, 0x47);
    EXPECT_EQ(f->choices.initial, 1);
    EXPECT_EQ(f->home, 2);
    EXPECT_EQ(f->choices.count, 2);
    EXPECT_EQ(f->choices.current, 0);
    EXPECT_STREQ(f->strings->text, "");
    EXPECT_EQ(along_prev(f->strings), (Texts{"A", "1", "B", "2"}));
}

// Three strings round up to two choices, and an empty string is added so that the ring still holds
// complete pairs.
TEST_F(FieldsLinking, OddChoiceCountGivesTheLastLabelAnEmptyValue) {
    place(4, 6);
    define(">4s 'A' '1' 'B'");
    ASSERT_EQ(link().status, -1);
    EXPECT_EQ(field(4)->choices.count, 2);
    EXPECT_EQ(along_prev(field(4)->strings), (Texts{"A", "1", "B", ""}));
}

struct SelectionErrorCase {
    const char* line;
    int number;
};

class FieldsSelectionError : public FieldsLinking,
                             public ::testing::WithParamInterface<SelectionErrorCase> {};

TEST_P(FieldsSelectionError, RefusedWithTheFieldNumber) {
    place(4, 6);
    define(GetParam().line);
    Raised r = link();
    EXPECT_EQ(r.status, 1) << GetParam().line;
    EXPECT_EQ(r.number, GetParam().number) << GetParam().line;
    EXPECT_EQ(r.context, FIELD_CTX(4)) << GetParam().line;
}

std::string fields_selection_error_name(const ::testing::TestParamInfo<SelectionErrorCase>& info) {
    return param_name(info.param.line, info.index);
}

// Fewer than two choices gives 203 and an empty label gives 202. The last case has both faults and
// expects 202, so the label check has to win. In the case with five strings the trailing empty one
// counts as a third label.
INSTANTIATE_TEST_SUITE_P(Fields, FieldsSelectionError,
                         ::testing::Values(SelectionErrorCase{">4s 'A' '1'", 203},
                                           SelectionErrorCase{">4s 'A'", 203},
                                           SelectionErrorCase{">4s", 203},
                                           SelectionErrorCase{">4s '' 'x' 'B' 'y'", 202},
                                           SelectionErrorCase{">4x 'A' '1' '' '2'", 202},
                                           SelectionErrorCase{">4s 'A' '1' 'B' '2' ''", 202},
                                           SelectionErrorCase{">4s '' 'x'", 202}),
    fields_selection_error_name);

// The ban on empty strings covers labels, not values.
TEST_F(FieldsLinking, EmptyChoiceValuesAreAllowed) {
    place(4, 6);
    define(">4s 'A' '' 'B' ''");
    ASSERT_EQ(link().status, -1);
    EXPECT_EQ(field(4)->choices.count, 2);
}

// The template has 6 positions and the field 8, so two free ones are added: three blanks, the
// dash, then four blanks. The default fills the blanks from the left and the dash stays in place.
// The ring holds the mask first and the character set after it.
TEST_F(FieldsLinking, TemplateShorterThanTheFieldGetsFreePositions) {
    place(6, 8);
    define(">6tl< 2 >>>->> '123'");
    ASSERT_EQ(link().status, -1);
    Field* f = field(6);
    EXPECT_EQ(f->flags, 0x86);
    EXPECT_EQ(f->home, 1);
    EXPECT_STREQ(f->strings->text, "123-    ");
    EXPECT_EQ(along_next(f->strings), (Texts{"   -    ", " 0123456789"}));
}

// A width of 4 keeps two blanks, the dash and one blank of the mask, and 12-3 of the default.
TEST_F(FieldsLinking, TemplateLongerThanTheFieldIsCut) {
    place(6, 4);
    define(">6t >>->>> '12-345'");
    ASSERT_EQ(link().status, -1);
    Field* f = field(6);
    EXPECT_STREQ(f->strings->text, "12-3");
    EXPECT_EQ(along_next(f->strings), (Texts{"  - ", " 0123456789"}));

    // A double-byte fixed character that would straddle the width is left out.
    reset_global_state();
    append_line(&form().screen_lines, "a form");
    place(7, 2);
    // One free position plus a two-byte character needs 3 bytes where 2 fit. The byte left over
    // becomes a free position, so the mask is two blanks.
    define(">7t >\x82\xa0");
    ASSERT_EQ(link().status, -1);
    EXPECT_STREQ(field(7)->strings->text, "  ");
    EXPECT_EQ(along_next(field(7)->strings)[0], "  ");
}

// The width of 3 cuts both the number, to 123, and the bracketed set, to abc. The caret is not
// stored.
TEST_F(FieldsLinking, NumberFieldIgnoreSetIsCutToTheWidth) {
    place(5, 3);
    define(">5nc_ [^abcdef] 12345");
    ASSERT_EQ(link().status, -1);
    Field* f = field(5);
    EXPECT_EQ(f->flags, 0x2C);
    EXPECT_STREQ(f->strings->text, "123");
    EXPECT_EQ(along_next(f->strings), (Texts{"abc"}));
}

TEST_F(FieldsLinking, DefaultHistoryLimitKeepsTheNewestStrings) {
    place(3, 10);
    define(">3 'd' 's1' 's2' 's3' 's4' 's5' 's6' 's7' 's8' 's9' 's10'");
    // The head has to be fetched before link(), which empties the definitions list.
    StringNode* head = find_entry(&form().definitions, 3)->strings;
    // With the ten strings of the first line this makes 35. The limit of 30 drops the five oldest,
    // so s6 to s35 remain.
    for (int i = 11; i <= 35; ++i) {
        std::string line = "'s" + std::to_string(i) + "'";
        parse_string_line(form(), head, line.c_str(), 0x10);
    }
    ASSERT_EQ(link().status, -1);
    Field* f = field(3);
    EXPECT_EQ(f->history.limit, 30);
    EXPECT_EQ(f->history.count, 30);
    Texts strings = along_next(f->strings);
    ASSERT_EQ(strings.size(), 30u);
    EXPECT_EQ(strings.front(), "s35");
    EXPECT_EQ(strings.back(), "s6");
}

TEST_F(FieldsLinking, HistoryLimitsPerFieldAndByDefault) {
    // This default covers fields 3 and 5, which have no entry of their own; the entry for field 4
    // overrides it with 2. Of the four strings, field 3 loses the oldest, a, and field 4 loses a
    // and b.
    form().history_settings.history_limit = 3;
    place(3, 10);
    place(4, 10);
    place(5, 10);
    define(">3 'd' 'a' 'b' 'c' 'e'");
    define(">4 'd' 'a' 'b' 'c' 'e'");
    add_entry(&form().history_limits, 4, 2, 0, 0, "", nullptr);
    ASSERT_EQ(link().status, -1);
    EXPECT_EQ(field(3)->history.limit, 3);
    EXPECT_EQ(along_next(field(3)->strings), (Texts{"e", "c", "b"}));
    EXPECT_EQ(field(4)->history.limit, 2);
    EXPECT_EQ(field(4)->history.count, 2);
    EXPECT_EQ(along_next(field(4)->strings), (Texts{"e", "c"}));
    EXPECT_EQ(field(5)->history.limit, 3);
    EXPECT_EQ(form().history_limits.next, nullptr);
}

// A limit of zero means no history at all, not an unlimited one.
TEST_F(FieldsLinking, HistoryLimitZeroDropsEveryString) {
    place(3, 10);
    define(">3 'd' 'a' 'b'");
    add_entry(&form().history_limits, 3, 0, 0, 0, "", nullptr);
    ASSERT_EQ(link().status, -1);
    EXPECT_EQ(field(3)->history.count, 0);
    EXPECT_TRUE(along_next(field(3)->strings).empty());
}

TEST_F(FieldsLinking, RecordingSwitches) {
    place(3, 10);
    place(4, 10);
    add_entry(&form().no_history, 3, 0, 0, 0, "", nullptr);
    ASSERT_EQ(link().status, -1);
    EXPECT_EQ(field(3)->history.off, 1);
    EXPECT_EQ(field(4)->history.off, 0);
    EXPECT_EQ(form().no_history.next, nullptr);

    reset_global_state();
    append_line(&form().screen_lines, "a form");
    // The form-wide switch turns recording off for text fields whether they are defined or not,
    // without an entry in the list. The selection field is left alone.
    form().history_settings.history_recording = false;
    place(3, 10);
    place(4, 10);
    place(5, 10);
    define(">4d 'x'");
    define(">5s 'A' '1' 'B' '2'");
    ASSERT_EQ(link().status, -1);
    EXPECT_EQ(field(3)->history.off, 1);
    EXPECT_EQ(field(4)->history.off, 1);
    EXPECT_FALSE(field(5)->history.off);
    EXPECT_EQ(field(5)->choices.initial, 0);  // the default choice, untouched
}

// An entry that finds no text field to apply to is an error: 57 for a limit, 56 for a recording
// switch.
struct OptionErrorCase {
    int limit_field;    // 0: none
    int history_field;  // 0: none
    int number;
    const char* context;
};

class FieldsOptionError : public FieldsLinking, public ::testing::WithParamInterface<OptionErrorCase> {};

TEST_P(FieldsOptionError, OptionForNoTextFieldIsRefused) {
    const OptionErrorCase& c = GetParam();
    // Field 3 is a text field and field 8 a selection field, while 7 and 9 are not placed. The
    // cases thus cover a field of the wrong kind and a missing one.
    place(3, 10);
    place(8, 10);
    define(">8s 'A' '1' 'B' '2'");
    if (c.limit_field) add_entry(&form().history_limits, c.limit_field, 2, 0, 0, "", nullptr);
    if (c.history_field) add_entry(&form().no_history, c.history_field, 0, 0, 0, "", nullptr);
    Raised r = link();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.number, c.number);
    EXPECT_EQ(r.context, c.context);
}

std::string fields_option_error_name(const ::testing::TestParamInfo<OptionErrorCase>& info) {
    return param_name(std::string("limit ").append(std::to_string(info.param.limit_field)).append(" history ").append(std::to_string(info.param.history_field)), info.index);
}

// In the last case both lists have an entry without a field, and the limit for 9 is reported
// before the switch for 7.
INSTANTIATE_TEST_SUITE_P(Fields, FieldsOptionError,
                         ::testing::Values(OptionErrorCase{8, 0, 57, FIELD_CTX(8)},
                                           OptionErrorCase{7, 0, 57, FIELD_CTX(7)},
                                           OptionErrorCase{0, 7, 56, FIELD_CTX(7)},
                                           OptionErrorCase{0, 8, 56, FIELD_CTX(8)},
                                           OptionErrorCase{9, 7, 57, FIELD_CTX(9)}),
    fields_option_error_name);

// A field takes one entry from the list. The second one stays behind and is reported like a limit
// for a field that does not exist.
TEST_F(FieldsLinking, SecondOptionEntryForOneFieldIsLeftOver) {
    place(3, 10);
    add_entry(&form().history_limits, 3, 2, 0, 0, "", nullptr);
    add_entry(&form().history_limits, 3, 4, 0, 0, "", nullptr);
    Raised r = link();
    EXPECT_EQ(r.number, 57);
    EXPECT_EQ(r.context, FIELD_CTX(3));
}

TEST_F(FieldsLinking, AllReadOnlyOnlyWhenEveryFieldIsReadOnlyText) {
    place(3, 10);
    place(4, 10);
    define(">3d 'a'");
    define(">4d");
    ASSERT_EQ(link().status, -1);
    EXPECT_TRUE(all_read_only(form()));

    reset_global_state();
    append_line(&form().screen_lines, "a form");
    place(3, 10);
    place(4, 10);
    // Field 4 has no definition here, so it is an ordinary text field, and one such field is
    // enough to make the answer false.
    define(">3d 'a'");
    ASSERT_EQ(link().status, -1);
    EXPECT_FALSE(all_read_only(form()));

    // The underline flag of a selection field shares the read-only bit.
    reset_global_state();
    append_line(&form().screen_lines, "a form");
    place(3, 10);
    place(4, 10);
    define(">3d 'a'");
    define(">4s_ 'A' '1' 'B' '2'");
    ASSERT_EQ(link().status, -1);
    EXPECT_FALSE(all_read_only(form()));
}

// Placing and defining both run 7, 2, 5, while the ring must run 2, 5, 7. The differing texts and
// kinds show that definitions are matched by number and not by their place in the list.
TEST_F(FieldsLinking, FieldsComeInNumberOrderWithTheirDefinitions) {
    place(7, 4);
    place(2, 4);
    place(5, 4);
    define_all({">7 'seven'", ">2 'two'", ">5n 5"});
    ASSERT_EQ(link().status, -1);
    std::vector<int> numbers;
    for (Field* f = form().fields.next; f != &form().fields; f = f->next) numbers.push_back(f->number);
    EXPECT_EQ(numbers, (std::vector<int>{2, 5, 7}));
    EXPECT_STREQ(field(7)->strings->text, "seve");
    EXPECT_STREQ(field(2)->strings->text, "two");
    EXPECT_EQ(field(5)->flags, 0x20);
}

}  // namespace
