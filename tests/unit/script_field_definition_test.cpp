// Field definition lines, string lines, bracketed sets, templates and the
// quoted-string reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/startup.h"
#include "errors/error_report.h"
#include "platform/locale_codec.h"
#include "script/field_definition.h"
#include "model/records.h"
#include "platform/heap.h"
#include "platform/system.h"
#include "script/setting_rules.h"
#include "tests/param_name.h"
#include "tests/unit/test_form.h"

namespace {

// The argument is stringized, so FIELD_CTX(12) yields the digits 12 between the two Shift-JIS
// characters. It has to be a plain number, as a variable would appear by its name. The bytes are
// written as escapes so that the expected text does not depend on the encoding of this source.
#define FIELD_CTX(n) " (\x91\xe6 " #n " \x97\x93)"  // " (第 n 欄)"

using Texts = std::vector<std::string>;

// The default values describe a run that raised nothing, so a test can check status against -1 for
// acceptance and number for a particular refusal.
struct Raised {
    int status = -1;  // -1: nothing was raised
    int number = 0;
    std::string context;
};

// Only ProgramExit is caught; another exception passes through and fails the test. The number and
// context come from the global error_record and are copied at once, so a later error cannot change
// what the test compares.
template <class F>
Raised raised_by(F&& run) {
    try {
        run();
    } catch (const ProgramExit& e) {
        return {e.status, error_record.number, error_record.context};
    }
    return {};
}

// The strings of a ring from the head along next (or along prev).
Texts along_next(const StringNode* head) {
    // The ring is circular and its head is not part of the list: the walk starts behind the head
    // and stops on reaching it again. An empty ring, whose head points to itself, gives an empty
    // vector. The head's own text is left out, which is why tests check it separately.
    Texts out;
    for (const StringNode* s = head->next; s != head; s = s->next) out.emplace_back(s->text);
    return out;
}

// New strings are put in directly after the head, so the oldest one sits at head->prev. Walking
// backwards therefore gives the order in which the strings stood in the line.
Texts along_prev(const StringNode* head) {
    Texts out;
    for (const StringNode* s = head->prev; s != head; s = s->prev) out.emplace_back(s->text);
    return out;
}

// The definitions member is itself a list head and is not counted. Unlike the string rings, this
// list ends with a null pointer. The merge tests use the count to show that a second line for a
// field did not leave a second entry behind.
int entry_count() {
    int n = 0;
    for (FieldEntry* e = form().definitions.next; e; e = e->next) ++n;
    return n;
}

// The tests change settings in the shared form() directly, so global state is reset both before
// and after a test. The run date is set after the reset, which makes the date escapes in quoted
// strings give known digits.
class FieldsDefinition : public ::testing::Test {
protected:
    void SetUp() override {
        reset_global_state();
        set_run_date(2024, 3, 5);
    }
    void TearDown() override { reset_global_state(); }

    // The scratch buffer is filled with a nonzero byte before a line is parsed, so a parser that
    // counts on zeroed memory, or forgets a terminator, does not pass by luck. The result is the
    // field number that the line defines.
    int define(const char* line) {
        std::memset(scratch, 0x55, sizeof scratch);
        return parse_field_definition(form(), line, scratch);
    }
    void define_all(const std::vector<const char*>& lines) {
        for (const char* line : lines) define(line);
    }
    FieldEntry* entry(int number) { return find_entry(&form().definitions, number); }

    char scratch[256];
};

// ---- Kind words

struct KindCase {
    const char* line;
    // The high bits give the family: 0x10 text, 0x20 number, 0x40 selection, 0x80 template. The
    // low bits are reused with a different meaning in each family, so they can only be read
    // together with the high ones. For example, 4 is the d of a text field but the underscore of a
    // number field.
    uint16_t kind;
};

class FieldsKindWord : public FieldsDefinition, public ::testing::WithParamInterface<KindCase> {};

// The lines in the table all define field 3, so the returned number is checked first, then that
// the entry exists, before its kind is read.
TEST_P(FieldsKindWord, LettersGiveTheKindWord) {
    const KindCase& c = GetParam();
    ASSERT_EQ(define(c.line), 3) << c.line;
    ASSERT_NE(entry(3), nullptr);
    EXPECT_EQ(entry(3)->kind, c.kind) << c.line;
}

// GoogleTest wants unique names without punctuation. The index is passed along because lines such
// as >3t and >3t< differ only in characters that such a name cannot hold.
std::string fields_kind_word_name(const ::testing::TestParamInfo<KindCase>& info) {
    return param_name(info.param.line, info.index);
}

// The flags add up: >3nc_ is 0x20 for n, 8 for c and 4 for the underscore, giving 0x2C. Letters
// may be in either case, and a tab ends the kind letters just as a blank does.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldsKindWord,
    ::testing::Values(KindCase{">3", 0x10}, KindCase{">3j", 0x11}, KindCase{">3J", 0x11},
                      KindCase{">3h", 0x12}, KindCase{">3d", 0x14}, KindCase{">3D 'x'", 0x14},
                      KindCase{">3n", 0x20}, KindCase{">3nc", 0x28}, KindCase{">3n_", 0x24},
                      KindCase{">3nc_", 0x2C}, KindCase{">3NC_ 5", 0x2C}, KindCase{">3s", 0x40},
                      KindCase{">3s_", 0x44}, KindCase{">3S_", 0x44}, KindCase{">3x", 0x42},
                      KindCase{">3xj", 0x43}, KindCase{">3x_", 0x46}, KindCase{">3xj_", 0x47},
                      KindCase{">3XJ_", 0x47}, KindCase{">3t", 0x80}, KindCase{">3tu", 0x81},
                      KindCase{">3tl", 0x82}, KindCase{">3t<", 0x84}, KindCase{">3tu<", 0x85},
                      KindCase{">3tl<", 0x86}, KindCase{">3TL<", 0x86}, KindCase{">3\t'x'", 0x10}),
    fields_kind_word_name);

TEST_F(FieldsDefinition, TrimFlagFollowsTheNarrowingMark) {
    // The mark is a setting looked up while the line is parsed, not a fixed character. With '!' in
    // its place, tu! gives 0x80 + 1 + 4 = 0x85.
    form().settings.narrowing_mark = '!';
    define(">3tu!");
    EXPECT_EQ(entry(3)->kind, 0x85);
    EXPECT_EQ(raised_by([&] { define(">4t<"); }).number, 67);  // '<' is no longer the mark
}

// ---- Errors of definition lines

struct ErrorCase {
    std::vector<const char*> lines;  // all but the last must be accepted
    int number;
    // Compared for equality, so an empty string demands an empty context; it does not mean that
    // the context is ignored.
    const char* context;
};

class FieldsDefinitionError : public FieldsDefinition,
                              public ::testing::WithParamInterface<ErrorCase> {};

// The earlier lines only prepare the state. If one of them is refused the case stops there,
// because the last line would then be tested against the wrong definitions. A case needs at least
// one line, since back() is called on the list.
TEST_P(FieldsDefinitionError, LineIsRefusedWithItsContext) {
    const ErrorCase& c = GetParam();
    for (std::size_t i = 0; i + 1 < c.lines.size(); ++i) {
        Raised r = raised_by([&] { define(c.lines[i]); });
        ASSERT_EQ(r.status, -1) << c.lines[i] << " raised " << r.number;
    }
    Raised r = raised_by([&] { define(c.lines.back()); });
    EXPECT_EQ(r.status, 1) << c.lines.back();
    EXPECT_EQ(r.number, c.number) << c.lines.back();
    EXPECT_EQ(r.context, c.context) << c.lines.back();
}

std::string fields_definition_error_name(const ::testing::TestParamInfo<ErrorCase>& info) {
    return param_name(joined(info.param.lines), info.index);
}

// The context shows what was refused: a character in quotes, a byte in hex, or the field number
// when the field as a whole is at fault. A bad double-byte pair is shown as both bytes, so 0x88
// followed by '!' becomes 8821. In '12-34' over >>>->>>, the '-' falls on the third free position,
// where only the set's members are allowed, hence 75. A history line for a number or selection
// field gives 81, while other clashing second definitions give 80.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldsDefinitionError,
    ::testing::Values(
        // field number and kind letters
        ErrorCase{{">x1"}, 62, ""}, ErrorCase{{">"}, 62, ""}, ErrorCase{{"> 1"}, 62, ""},
        ErrorCase{{">0"}, 79, ""}, ErrorCase{{">00 'a'"}, 79, ""}, ErrorCase{{">40000"}, 61, ""},
        ErrorCase{{">3q"}, 78, " (`q')"}, ErrorCase{{">3tul"}, 78, " (`l')"},
        ErrorCase{{">3sx"}, 78, " (`x')"}, ErrorCase{{">3nn"}, 78, " (`n')"},
        ErrorCase{{">3jd"}, 78, " (`d')"}, ErrorCase{{">3s_x"}, 78, " (`x')"},
        ErrorCase{{">3t<u"}, 78, " (`u')"}, ErrorCase{{">3_"}, 67, ""}, ErrorCase{{">3d_"}, 67, ""},
        // position numbers
        ErrorCase{{">3 0"}, 82, FIELD_CTX(3)}, ErrorCase{{">4s 0"}, 82, FIELD_CTX(4)},
        ErrorCase{{">4x 1 0"}, 82, FIELD_CTX(4)}, ErrorCase{{">6t 0"}, 82, FIELD_CTX(6)},
        // quoted strings
        ErrorCase{{">3 abc"}, 67, ""}, ErrorCase{{">3 'abc"}, 68, ""},
        ErrorCase{{">3 'a' b"}, 67, ""}, ErrorCase{{">3 'a' 'b"}, 68, ""},
        ErrorCase{{">3 'a\\'"}, 68, ""}, ErrorCase{{">3h x"}, 67, ""},
        ErrorCase{{">4s 'a' \"b"}, 68, ""}, ErrorCase{{">3 5 6"}, 67, ""},
        // number fields
        ErrorCase{{">5n 12 3"}, 69, " (`3')"}, ErrorCase{{">5n 1x"}, 69, " (`x')"},
        ErrorCase{{">5n [^,] 1.5.2"}, 69, " (`.')"}, ErrorCase{{">5n [abc]"}, 72, ""},
        ErrorCase{{">5n [^abc"}, 73, ""}, ErrorCase{{">5n [^\x01]"}, 71, " (0x01)"},
        // template sets
        ErrorCase{{">6t [a-"}, 74, ""}, ErrorCase{{">6t [abc"}, 74, ""},
        ErrorCase{{">6t [\x88\x9f]"}, 70, " (`\x88\x9f')"}, ErrorCase{{">6t [\x7f]"}, 71, " (0x7F)"},
        ErrorCase{{">6t [a-\x01]"}, 71, " (0x01)"}, ErrorCase{{">6t [\\\x01]"}, 71, " (0x01)"},
        // templates
        ErrorCase{{">6t >\x88!"}, 85, " (8821)"}, ErrorCase{{">6t >\x01>"}, 86, " (01)"},
        ErrorCase{{">6t >>\x7f"}, 86, " (7F)"},
        ErrorCase{{">6t >>>->>> '12-34'"}, 75, " (`-')"},
        ErrorCase{{">6t >> '1a'"}, 75, " (`a')"}, ErrorCase{{">6t >> '12x'"}, 76, " (`x')"},
        ErrorCase{{">6t >> '12' 3"}, 77, " (`3')"}, ErrorCase{{">6t >> x"}, 67, ""},
        ErrorCase{{">6t >> '12"}, 68, ""}, ErrorCase{{">6t 2 >> 3"}, 87, FIELD_CTX(6)},
        ErrorCase{{">6t [a] >> [b]"}, 88, FIELD_CTX(6)}, ErrorCase{{">6t >> >>"}, 89, FIELD_CTX(6)},
        // second definitions
        ErrorCase{{">3s", ">3 'x'"}, 80, FIELD_CTX(3)}, ErrorCase{{">3s", ">3h 'x'"}, 81, FIELD_CTX(3)},
        ErrorCase{{">3 'a'", ">3 'b'"}, 80, FIELD_CTX(3)}, ErrorCase{{">3", ">3d"}, 80, FIELD_CTX(3)},
        ErrorCase{{">3j", ">3h", ">3 'x'"}, 80, FIELD_CTX(3)},
        ErrorCase{{">3h", ">3s 'a' 'b'"}, 80, FIELD_CTX(3)},
        ErrorCase{{">3d", ">3n"}, 80, FIELD_CTX(3)}, ErrorCase{{">3d", ">3t"}, 80, FIELD_CTX(3)},
        ErrorCase{{">3h 'a'", ">3 'b'", ">3d 'c'"}, 80, FIELD_CTX(3)},
        ErrorCase{{">12n", ">12h"}, 81, FIELD_CTX(12)},
        ErrorCase{{">12t", ">12"}, 80, FIELD_CTX(12)}),
    fields_definition_error_name);

// ---- What the lines record

TEST_F(FieldsDefinition, BareLineDefinesAnEmptyTextField) {
    EXPECT_EQ(define(">12"), 12);
    FieldEntry* e = entry(12);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, 0x10);
    EXPECT_EQ(e->first, 0);
    EXPECT_EQ(e->second, 0);
    EXPECT_STREQ(e->strings->text, "");
    EXPECT_TRUE(along_next(e->strings).empty());
}

// Positions are written from one and stored from zero, so 5 becomes 4; this is also why a written
// 0 is refused with 82. The first quoted string becomes the default in the head, and the later
// ones are pushed to the front of the ring one by one.
TEST_F(FieldsDefinition, TextFieldHomeDefaultAndHistoryNewestFirst) {
    define(">3 5 'abc' 'x1' 'x2'");
    FieldEntry* e = entry(3);
    EXPECT_EQ(e->first, 4);
    EXPECT_STREQ(e->strings->text, "abc");
    EXPECT_EQ(along_next(e->strings), (Texts{"x2", "x1"}));

    define(">4 'a' 'b' 'c'");
    EXPECT_STREQ(entry(4)->strings->text, "a");
    EXPECT_EQ(along_next(entry(4)->strings), (Texts{"c", "b"}));
}

// Blanks, tabs and commas may be mixed between strings, and a comma alone is enough. The quoted
// text after # must not reach the ring.
TEST_F(FieldsDefinition, StringsAreSeparatedByBlanksOrCommasAndCommentsEndTheLine) {
    define(">3 'd','a' ,\t\"b\"  'c' # 'not a string'");
    EXPECT_STREQ(entry(3)->strings->text, "d");
    EXPECT_EQ(along_next(entry(3)->strings), (Texts{"c", "b", "a"}));
    define(">4 2 # home only");
    EXPECT_EQ(entry(4)->first, 1);
    EXPECT_STREQ(entry(4)->strings->text, "");
}

// Dedup is on after a reset. The second 'a' goes to the front and the older one is removed,
// leaving a, b; with the switch off, all three strings stay.
TEST_F(FieldsDefinition, EqualHistoryStringsFollowTheDedupSwitch) {
    define(">3 'd' 'a' 'b' 'a'");
    EXPECT_EQ(along_next(entry(3)->strings), (Texts{"a", "b"}));
    form().history_settings.dedup = false;
    define(">4 'd' 'a' 'b' 'a'");
    EXPECT_EQ(along_next(entry(4)->strings), (Texts{"a", "b", "a"}));
}

// A selection field has no default, so the first quoted string goes into the ring too and the
// head's text stays empty. An odd number of strings is accepted, as the line with 'A' '1' 'B'
// shows.
TEST_F(FieldsDefinition, SelectionStringsStandInLineOrderAlongPrev) {
    define(">4s 2 'Yes' '-y' 'No' '-n'");
    FieldEntry* e = entry(4);
    EXPECT_EQ(e->kind, 0x40);
    EXPECT_EQ(e->first, 1);
    EXPECT_STREQ(e->strings->text, "");
    EXPECT_EQ(along_prev(e->strings), (Texts{"Yes", "-y", "No", "-n"}));

    define(">5s 'A' '1' 'B'");
    EXPECT_EQ(along_prev(entry(5)->strings), (Texts{"A", "1", "B"}));

    // Equal choice strings are all kept.
    define(">6s_ 'A' 'A' 'A' 'A'");
    EXPECT_EQ(along_prev(entry(6)->strings).size(), 4u);

    define(">7s 2");
    EXPECT_EQ(entry(7)->first, 1);
    EXPECT_TRUE(along_prev(entry(7)->strings).empty());
}

// The kind is 0x40 + 2 for x + 1 for j + 4 for the underscore. The two numbers are stored from
// zero in first and second, so 2 and 5 become 1 and 4.
TEST_F(FieldsDefinition, FreeTextSelectionHasTwoPositions) {
    define(">7xj_ 2 5 'A' 'a' 'B' 'b'");
    FieldEntry* e = entry(7);
    EXPECT_EQ(e->kind, 0x47);
    EXPECT_EQ(e->first, 1);
    EXPECT_EQ(e->second, 4);
    EXPECT_EQ(along_prev(e->strings), (Texts{"A", "a", "B", "b"}));
    // Only x fields read a second number: for s the digit is no quote.
    EXPECT_EQ(raised_by([&] { define(">8s 2 5 'A'"); }).number, 67);
}

// The default goes into the head as written, keeping its sign and trailing zero, and the ring
// holds one string, the ignore set. A number field's bracket must begin with ^, which does not
// negate here: [^,] stores just the comma.
TEST_F(FieldsDefinition, NumberFieldKeepsIgnoreSetAndDefault) {
    define(">5n [^,] 100");
    FieldEntry* e = entry(5);
    EXPECT_STREQ(e->strings->text, "100");
    EXPECT_EQ(along_next(e->strings), (Texts{","}));

    define(">6n [^,] +12.50 # cents");
    EXPECT_STREQ(entry(6)->strings->text, "+12.50");

    // Without a bracket the ring still gets an entry, an empty set, so the set can be taken from
    // the first place in the ring whether or not one was written.
    define(">7nc");
    EXPECT_STREQ(entry(7)->strings->text, "");
    EXPECT_EQ(along_next(entry(7)->strings), (Texts{""}));

    // The first ^ is the one a number field requires and the second negates the set, so everything
    // but the digits is ignored.
    define(">8n [^^0-9] -3");
    EXPECT_STREQ(entry(8)->strings->text, "-3");
    std::string set = along_next(entry(8)->strings)[0];
    EXPECT_EQ(set.find_first_of("0123456789"), std::string::npos);
    EXPECT_NE(set.find('a'), std::string::npos);
    // A negated set draws on the bytes 0x20 to 0x80 and 0xA0 to 0xDF, which is 97 + 64 = 161; the
    // ten digits are taken away.
    EXPECT_EQ(set.size(), 161u - 10u);

    define(">9n .5");
    EXPECT_STREQ(entry(9)->strings->text, ".5");
}

// A template field keeps three texts: the default merged with the template in the head, then along
// next the template with its free positions as blanks, then the set of allowed characters. Without
// a bracket the set is the blank and the digits; without a default the head's text equals the
// template.
TEST_F(FieldsDefinition, TemplateFieldExamples) {
    define(">6tu [A-Z0-9] >>->>> 'AB-123'");
    FieldEntry* e = entry(6);
    EXPECT_EQ(e->kind, 0x81);
    EXPECT_STREQ(e->strings->text, "AB-123");
    EXPECT_EQ(along_next(e->strings), (Texts{"  -   ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}));

    define(">7t >>>->>>");
    EXPECT_STREQ(entry(7)->strings->text, "   -   ");
    EXPECT_EQ(along_next(entry(7)->strings), (Texts{"   -   ", " 0123456789"}));

    define(">8t >>>->>> '123-456'");
    EXPECT_STREQ(entry(8)->strings->text, "123-456");
}

struct TemplateCase {
    const char* line;
    int16_t home;
    // Text of the ring head, after the default has been laid over the template.
    const char* merged;
    const char* tmpl;
    const char* set;
};

class FieldsTemplate : public FieldsDefinition, public ::testing::WithParamInterface<TemplateCase> {};

// Literal characters of the template win over the default at their positions. In '12y4' over >>x>
// the y is lost to the x, giving 12x4, while '1' leaves the other free positions blank. A default
// longer than its template keeps its tail, so '1234' over >> stays whole.
TEST_P(FieldsTemplate, DefaultIsLaidOverTheTemplate) {
    const TemplateCase& c = GetParam();
    define(c.line);
    FieldEntry* e = entry(6);
    ASSERT_NE(e, nullptr) << c.line;
    EXPECT_EQ(e->first, c.home) << c.line;
    EXPECT_STREQ(e->strings->text, c.merged) << c.line;
    EXPECT_EQ(along_next(e->strings), (Texts{c.tmpl, c.set})) << c.line;
}

std::string fields_template_name(const ::testing::TestParamInfo<TemplateCase>& info) {
    return param_name(info.param.line, info.index);
}

// Number, set and template may come in different orders, but a bracket that touches the end of a
// template is literal text: >>[ab] keeps [ab] and the default set. A double-byte literal covers
// two positions, so '1234' loses both 2 and 3. The split literal before "4" keeps that digit out
// of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldsTemplate,
    ::testing::Values(
        TemplateCase{">6t", 0, "", "", " 0123456789"},
        TemplateCase{">6t >>x> '1'", 0, "1 x ", "  x ", " 0123456789"},
        TemplateCase{">6t >>x> '12y4'", 0, "12x4", "  x ", " 0123456789"},
        TemplateCase{">6t >> '1234'", 0, "1234", "  ", " 0123456789"},
        TemplateCase{">6t '12'", 0, "12", "", " 0123456789"},
        TemplateCase{">6t 3 [ab] >>", 2, "  ", "  ", "ab"},
        TemplateCase{">6t >> [ab] 3 'ab'", 2, "ab", "  ", "ab"},
        TemplateCase{">6t >>[ab] '1'", 0, "1 [ab]", "  [ab]", " 0123456789"},
        TemplateCase{">6t [ab]>>\t'ba' # comment", 0, "ba", "  ", "ab"},
        TemplateCase{">6t >\x82\xa0> '1234'", 0, "1\x82\xa0" "4", " \x82\xa0 ", " 0123456789"},
        TemplateCase{">6t >:> '1'", 0, "1: ", " : ", " 0123456789"}),
    fields_template_name);

// The field mark both opens the line and stands for a free position, so after the change '>' is an
// ordinary literal. In @@>@ it fills the third place, and the default 12 leaves the fourth blank.
TEST_F(FieldsDefinition, TemplateFreePositionsFollowTheFieldMark) {
    form().settings.field_mark = '@';
    define("@6t @@>@ '12'");
    EXPECT_STREQ(entry(6)->strings->text, "12> ");
    EXPECT_EQ(along_next(entry(6)->strings)[0], "  > ");
}

// ---- Second definitions

TEST_F(FieldsDefinition, HistoryLineBeforeDefinitionGoesAfterItsStrings) {
    define_all({">3h 'h1' 'h2'", ">3 'def' 'x'"});
    ASSERT_EQ(entry_count(), 1);
    FieldEntry* e = entry(3);
    EXPECT_EQ(e->kind, 0x10);
    EXPECT_STREQ(e->strings->text, "def");
    EXPECT_EQ(along_next(e->strings), (Texts{"x", "h2", "h1"}));
}

// Here the history line is the newer one: its strings go to the front, while the kind, position
// and default of the definition stay as they were.
TEST_F(FieldsDefinition, HistoryLineAfterDefinitionGoesBeforeItsStrings) {
    define_all({">3 2 'def' 'x'", ">3h 'h1' 'h2'"});
    ASSERT_EQ(entry_count(), 1);
    FieldEntry* e = entry(3);
    EXPECT_EQ(e->kind, 0x10);
    EXPECT_EQ(e->first, 1);
    EXPECT_STREQ(e->strings->text, "def");
    EXPECT_EQ(along_next(e->strings), (Texts{"h2", "h1", "x"}));
}

// Both orders of lines end in a, b, since the copy of 'a' from the later line stays in front and
// the older one goes. With dedup off, merging keeps both copies.
TEST_F(FieldsDefinition, MergingDropsOlderEqualStringsUnderDedup) {
    define_all({">3h 'a' 'b'", ">3 'd' 'a'"});
    EXPECT_EQ(along_next(entry(3)->strings), (Texts{"a", "b"}));
    define_all({">4 'd' 'a' 'b'", ">4h 'a'"});
    EXPECT_EQ(along_next(entry(4)->strings), (Texts{"a", "b"}));

    form().history_settings.dedup = false;
    define_all({">5h 'a' 'b'", ">5 'd' 'a'"});
    EXPECT_EQ(along_next(entry(5)->strings), (Texts{"a", "b", "a"}));
}

// A history line without strings is accepted and changes nothing, and the kind stays 0x12 as long
// as no definition follows.
TEST_F(FieldsDefinition, HistoryLinesAccumulate) {
    define_all({">3h 'a'", ">3h 'b' 'c'", ">3h"});
    ASSERT_EQ(entry_count(), 1);
    EXPECT_EQ(entry(3)->kind, 0x12);
    EXPECT_EQ(along_next(entry(3)->strings), (Texts{"c", "b", "a"}));
}

// An editable line with a default takes the place of the read-only one completely: the position
// and kind are its own, and 'old' is not carried into the new ring.
TEST_F(FieldsDefinition, ReadOnlyThenTextWithDefaultReplacesIt) {
    define_all({">3d 'fixed' 'old'", ">3 4 'edit' 'new'"});
    ASSERT_EQ(entry_count(), 1);
    FieldEntry* e = entry(3);
    EXPECT_EQ(e->kind, 0x10);
    EXPECT_EQ(e->first, 3);
    EXPECT_STREQ(e->strings->text, "edit");
    EXPECT_EQ(along_next(e->strings), (Texts{"new"}));
}

// The second line has no default, so the read-only field stays. The line still returns its field
// number as an accepted one does, but its position 5 is not stored: first remains 0.
TEST_F(FieldsDefinition, ReadOnlyThenTextWithoutDefaultIsIgnored) {
    define(">3d 'fixed' 's'");
    EXPECT_EQ(define(">3 5"), 3);
    ASSERT_EQ(entry_count(), 1);
    FieldEntry* e = entry(3);
    EXPECT_EQ(e->kind, 0x14);
    EXPECT_EQ(e->first, 0);
    EXPECT_STREQ(e->strings->text, "fixed");
    EXPECT_EQ(along_next(e->strings), (Texts{"s"}));
    // A history line still adds to the read-only field.
    define(">3h 'h'");
    EXPECT_EQ(entry(3)->kind, 0x14);
    EXPECT_EQ(along_next(entry(3)->strings), (Texts{"h", "s"}));
}

// A read-only line takes over earlier history, but being replaced by an editable line discards the
// whole ring, including the 'a' that came from the history line.
TEST_F(FieldsDefinition, HistoryThenReadOnlyCarriesTheHistory) {
    define_all({">3h 'a'", ">3d 'x'"});
    EXPECT_EQ(entry(3)->kind, 0x14);
    EXPECT_STREQ(entry(3)->strings->text, "x");
    EXPECT_EQ(along_next(entry(3)->strings), (Texts{"a"}));
    // ... and the read-only line can then be replaced by an editable one.
    define(">3j 'y'");
    EXPECT_EQ(entry(3)->kind, 0x11);
    EXPECT_TRUE(along_next(entry(3)->strings).empty());
}

// The refusal has to come before the entry is touched, so that the default and ring of the first
// line survive a rejected second one.
TEST_F(FieldsDefinition, RefusedLinesLeaveEntriesIntact) {
    define(">3 'a' 'b'");
    EXPECT_EQ(raised_by([&] { define(">3 'c'"); }).number, 80);
    EXPECT_STREQ(entry(3)->strings->text, "a");
    EXPECT_EQ(along_next(entry(3)->strings), (Texts{"b"}));
}

// ---- String lines

TEST_F(FieldsDefinition, StringLinesAddToTextAndSelectionRings) {
    define(">3 'd'");
    parse_string_line(form(), entry(3)->strings, "'a', 'b'\t\"c\" # rest", entry(3)->kind);
    EXPECT_EQ(along_next(entry(3)->strings), (Texts{"c", "b", "a"}));

    define(">4s 'A' '1'");
    parse_string_line(form(), entry(4)->strings, "'B' '2'", entry(4)->kind);
    EXPECT_EQ(along_prev(entry(4)->strings), (Texts{"A", "1", "B", "2"}));

    EXPECT_EQ(raised_by([&] { parse_string_line(form(), entry(3)->strings, "'x' y", 0x10); }).number, 67);
    EXPECT_EQ(raised_by([&] { parse_string_line(form(), entry(3)->strings, "'x", 0x10); }).number, 68);
}

TEST_F(FieldsDefinition, LowMemoryRefusesHistoryStrings) {
    define(">3 'd' 'a'");
    StringNode* head = entry(3)->strings;
    // The limit is set relative to the memory in use, and only after the field is defined, so the
    // definition itself succeeds. One short string is refused although 1024 bytes remain.
    heap_set_limit(heap_in_use() + 1024);

    Raised r = raised_by([&] { parse_string_line(form(), head, "'b'", 0x10); });
    EXPECT_EQ(r.number, 4);
    EXPECT_EQ(r.context, "");

    // The refusal above left its number in the global record, so it is cleared before the quiet
    // mode is tried under the same limit.
    reset_error_record();
    form().settings.low_memory_stop = false;
    EXPECT_EQ(raised_by([&] { parse_string_line(form(), head, "'b' 'c' 'a'", 0x10); }).status, -1);
    // New strings are dropped quietly; a string already there still moves up.
    EXPECT_EQ(along_next(head), (Texts{"a"}));
}

// ---- Bracketed sets

struct SetCase {
    const char* text;
    // The exact bytes in the order stored, with repeats kept: [aab] gives aab. It is a std::string
    // so that cases can join ranges from bytes_from.
    std::string members;
    bool unterminated;
    int rest;  // bytes after the closing bracket
};

// Both ends are included. The counter is unsigned so that bytes above 0x7F compare by their value
// even where char is signed.
std::string bytes_from(unsigned from, unsigned to) {
    std::string s;
    for (unsigned b = from; b <= to; ++b) s += static_cast<char>(b);
    return s;
}

class FieldsCharClass : public FieldsDefinition, public ::testing::WithParamInterface<SetCase> {};

// The buffer is filled with a nonzero byte first, so the comparison also proves that the set is
// terminated. For an unterminated set only the null result counts, and the expected members and
// rest are not looked at.
TEST_P(FieldsCharClass, MembersInTheOrderMet) {
    const SetCase& c = GetParam();
    char set[256];
    std::memset(set, 0x55, sizeof set);
    const char* end = parse_char_class(c.text, set);
    if (c.unterminated) {
        EXPECT_EQ(end, nullptr) << c.text;
        return;
    }
    ASSERT_NE(end, nullptr) << c.text;
    EXPECT_EQ(std::string(set), c.members) << c.text;
    EXPECT_EQ(static_cast<int>(std::strlen(end)), c.rest) << c.text;
}

std::string fields_char_class_name(const ::testing::TestParamInfo<SetCase>& info) {
    return param_name(info.param.text, info.index);
}

// A range running backwards adds nothing, but its end can start the next one: [c-a-e] gives abcde.
// In [a-c-e] the shared c is not stored twice. A ] directly after the opening bracket or its ^ is
// a member, so [^] has no end. Ranges skip 0x81 to 0x9F, as in [~-\xa1], where \x80 is followed by
// \xa0.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldsCharClass,
    ::testing::Values(
        SetCase{"[a-c]", "abc", false, 0}, SetCase{"[c-a]", "", false, 0},
        SetCase{"[xc-a]", "x", false, 0}, SetCase{"[a-c] rest", "abc", false, 5},
        SetCase{"[^ -~]", "\x7f\x80" + bytes_from(0xA0, 0xDF), false, 0},
        SetCase{"[^]a]", bytes_from(0x20, 0x5C) + bytes_from(0x5E, 0x60) + bytes_from(0x62, 0x80) +
                             bytes_from(0xA0, 0xDF),
                false, 0},
        SetCase{"[]a]", "]a", false, 0}, SetCase{"[-a]", "-a", false, 0},
        SetCase{"[a-]", "a-", false, 0},
        SetCase{"[\\]\\-\\\\\\^]", "]-\\^", false, 0}, SetCase{"[a-c-e]", "abcde", false, 0},
        SetCase{"[c-a-e]", "abcde", false, 0}, SetCase{"[]-a]", "]^_`a", false, 0},
        SetCase{"[--/]", "-./", false, 0},
        SetCase{"[aab]", "aab", false, 0}, SetCase{"[a-\\]]", "", false, 0},
        SetCase{"[!-\\-]", "!\"#$%&'()*+,-", false, 0},
        SetCase{"[~-\xa1]", "~\x7f\x80\xa0\xa1", false, 0},
        SetCase{"[\xdd-\xdf]", "\xdd\xde\xdf", false, 0},
        SetCase{"[^a-z]", bytes_from(0x20, 0x60) + bytes_from(0x7B, 0x80) + bytes_from(0xA0, 0xDF),
                false, 0},
        SetCase{"[a-", "", true, 0}, SetCase{"[abc", "", true, 0}, SetCase{"[a\\", "", true, 0},
        SetCase{"[a-\\", "", true, 0}, SetCase{"[", "", true, 0}, SetCase{"[^", "", true, 0}, SetCase{"[^]", "", true, 0},
        SetCase{"[\\]", "", true, 0}),
    fields_char_class_name);

// Three times 95 characters make 285, more than the 255 that fit beside the terminator. Reading
// still goes on to the closing bracket, so the caller continues at x. The 257th byte is a guard
// that shows nothing was written past 256.
TEST_F(FieldsDefinition, SetThatWouldOutgrowItsBufferIsCut) {
    char set[257];
    std::memset(set, 0x55, sizeof set);
    const char* end = parse_char_class("[ -~ -~ -~]x", set);
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(end, "x");
    EXPECT_EQ(std::strlen(set), 255u);
    EXPECT_EQ(std::string(set, 95), bytes_from(0x20, 0x7E));
    EXPECT_EQ(static_cast<unsigned char>(set[256]), 0x55);
}

// ---- Quoted strings

struct QuotedCase {
    const char* text;
    const char* result;  // nullptr: not terminated
    int rest;            // bytes left after the closing quote
};

class FieldsQuoted : public FieldsDefinition, public ::testing::WithParamInterface<QuotedCase> {};

// An unterminated string is reported by a null result alone, so dest is not examined in that case.
TEST_P(FieldsQuoted, ReadsEscapesAndDropsUnprintables) {
    const QuotedCase& c = GetParam();
    char dest[256];
    const char* end = read_quoted_string(dest, c.text);
    if (!c.result) {
        EXPECT_EQ(end, nullptr) << c.text;
        return;
    }
    ASSERT_NE(end, nullptr) << c.text;
    EXPECT_STREQ(dest, c.result) << c.text;
    EXPECT_EQ(static_cast<int>(std::strlen(end)), c.rest) << c.text;
}

// Where the locale is converted such bytes arrive as codes of their own; a
// byte left raw (a Shift-JIS file read as it is) is no character.
TEST_F(FieldsDefinition, BytesThatBeginNoCharacterAreDroppedWhereTheLocaleIsConverted) {
    ASSERT_TRUE(codec_select("UTF-8"));
    char dest[256];
    const char* end = read_quoted_string(dest, "'a\x80\xfd\xffz'");
    // The codec is put back before the assertions, since a failing ASSERT leaves the test at once
    // and would otherwise keep UTF-8 selected for the tests that follow.
    codec_reset();
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(dest, "az");
}

// The run's date is fixed at 5 March 2024 by the fixture.
std::string fields_quoted_name(const ::testing::TestParamInfo<QuotedCase>& info) {
    return param_name(info.param.text, info.index);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FieldsQuoted,
    ::testing::Values(
        QuotedCase{"'abc'", "abc", 0}, QuotedCase{"'a\\'b'", "a'b", 0}, QuotedCase{"\"a'b\"", "a'b", 0},
        QuotedCase{"'a\"b' 'c'", "a\"b", 4}, QuotedCase{"''", "", 0},
        QuotedCase{"'\\\"\\\\'", "\"\\", 0}, QuotedCase{"'\\q\\#'", "q#", 0},
        QuotedCase{"'\\y'", "24", 0}, QuotedCase{"'\\Y'", "24", 0}, QuotedCase{"'\\m'", "03", 0},
        QuotedCase{"'\\M'", " 3", 0}, QuotedCase{"'\\d'", "05", 0}, QuotedCase{"'\\D'", " 5", 0},
        QuotedCase{"'\\y\\m\\d.log'", "240305.log", 0},
        QuotedCase{"'a\tb'", "ab", 0}, QuotedCase{"'a\x01\x7fz'", "az", 0},
        // Nothing is converted here: bytes that begin no character are the user's.
        QuotedCase{"'a\x80\xfd\xffz'", "a\x80\xfd\xffz", 0},
        QuotedCase{"'\\\x01x'", "x", 0}, QuotedCase{"'\\\tx'", "x", 0},
        QuotedCase{"'\xb1\xdf'", "\xb1\xdf", 0},                      // half-width kana
        QuotedCase{"'\x82\xa0'", "\x82\xa0", 0},                      // a double-byte character
        QuotedCase{"'\x95\\'", "\x95\\", 0},                          // its second byte a backslash
        QuotedCase{"'\\\x82\xa0'", "\x82\xa0", 0},                    // backslash before one
        QuotedCase{"'a\x82'", "a", 0},                                // lone lead byte
        QuotedCase{"'\x82\x01x'", "x", 0}, QuotedCase{"'\x82\x82\xa0'", "\x82\x82\xa0", 0},
        QuotedCase{"'abc", nullptr, 0}, QuotedCase{"'abc\\", nullptr, 0},
        QuotedCase{"'abc\\'", nullptr, 0}, QuotedCase{"'\x82", nullptr, 0},
        QuotedCase{"'abc\"", nullptr, 0}),
    fields_quoted_name);

// Small letters pad with a zero and capitals with a blank, and the year is cut to two digits: 2005
// gives 05 for \y and a blank and 5 for \Y.
TEST_F(FieldsDefinition, DateEscapesPadSingleDigitsWithZeroOrBlank) {
    set_run_date(2005, 11, 9);
    char dest[256];
    read_quoted_string(dest, "'\\Y/\\M/\\D \\y\\m\\d'");
    EXPECT_STREQ(dest, " 5/11/ 9 051109");
}

TEST_F(FieldsDefinition, DateEscapesReadTheLocalDate) {
    // This drops the date fixed by the fixture, so the escapes fall back to the local date, which
    // the test fetches on its own for comparison.
    reset_field_definitions();
    int year = 0, month = 0, day = 0;
    local_date(year, month, day);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%02d%2d%02d", year % 100, month, day);
    char dest[256];
    read_quoted_string(dest, "'\\y\\M\\d'");
    EXPECT_STREQ(dest, expected);
}

// Only 255 bytes are stored, but reading continues to the closing quote so that the caller resumes
// at the right place. The extra last byte of dest is a guard against writing beyond 256.
TEST_F(FieldsDefinition, QuotedStringLongerThanABufferIsCut) {
    std::string text = "'" + std::string(300, 'a') + "\x82\xa0' tail";
    std::vector<char> dest(257, 0x55);
    const char* end = read_quoted_string(dest.data(), text.c_str());
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(end, " tail");
    EXPECT_EQ(std::strlen(dest.data()), 255u);
    EXPECT_EQ(dest[256], 0x55);

    // A double-byte character that would not fit whole is left out.
    text = "'" + std::string(254, 'b') + "\x82\xa0'";
    read_quoted_string(dest.data(), text.c_str());
    EXPECT_EQ(std::strlen(dest.data()), 254u);
}

}  // namespace
