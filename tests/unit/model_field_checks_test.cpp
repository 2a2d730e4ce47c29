// Property lines, the checks they give a field, and the rules of each kind
// for a value given ahead.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "driver/given_values.h"
#include "driver/startup.h"
#include "errors/error_report.h"
#include "model/field_checks.h"
#include "model/field_kinds.h"
#include "model/field_values.h"
#include "model/linking.h"
#include "platform/check_program.h"
#include "platform/streams.h"
#include "platform/text_file.h"
#include "script/script_reader.h"
#include "tests/unit/loop_test_support.h"
#include "tests/unit/test_form.h"

namespace {

constexpr const char* FORM_HEAD =
    "format\n"
    " Name >1>>>>>>>  Count >2>>>  Mode >3>>>>>>  Code >4>>>>\n"
    ".\n"
    ">2n 5\n"
    ">3s 'gzip' 'z' 'bzip2  ' 'j'\n"
    ">4tu >>->> [ 0-9A-Z]\n";

class PropertyLines : public ::testing::Test {
protected:
    void SetUp() override {
        reset_global_state();
        new_form();
    }
    void TearDown() override {
        text_files_from_memory(nullptr);
        message_stream().capture_take();
        reset_global_state();
    }
    // Reads FORM_HEAD and `lines` as one script and links it; the status
    // (0: read and linked).
    int read(const std::string& lines) {
        files_ = {{"t.zvl", std::string(FORM_HEAD) + lines}};
        text_files_from_memory(&files_);
        message_stream().capture_begin();
        TextFileHandle file(text_open("t.zvl"));
        try {
            read_script(reader(), file.get());
            link_step(form());
        } catch (const ProgramExit& e) {
            return e.status;
        }
        return 0;
    }
    Field* field(int n) { return find_field(&form().fields, n); }
    CheckFailure check(int n, const std::string& value) {
        const FieldProperties* p = form().properties.find(n);
        if (!p) return {};
        return check_value(*p, field(n), value);
    }
    std::map<std::string, std::string> files_;
};

// Every property line that is refused, with its error, and a few that
// read: the error names the line, at reading time (a regular expression
// is compiled there, not at the first check).
TEST_F(PropertyLines, LinesAreReadOrRefused) {
    struct Case {
        const char* lines;
        int error;  // 0: read and linked
    };
    const std::vector<Case> cases = {
        {">1:name archive\n>2:name count-2\n>3:name _mode\n", 0},
        {">1:name 12\n", ERR_FIELD_NAME_BAD},
        {">1:name a/b\n", ERR_FIELD_NAME_BAD},
        {">1:name\n", ERR_FIELD_NAME_BAD},
        {">1:name a\n>2:name a\n", ERR_FIELD_NAME_TAKEN},
        {">1:name a\n>1:name b\n", ERR_FIELD_NAME_TAKEN},
        {">1:name a\n>1:name a\n", 0},
        {">1:bogus\n", ERR_PROPERTY_UNKNOWN},
        {">1:Name x\n", ERR_PROPERTY_UNKNOWN},
        {">1:\n", ERR_PROPERTY_UNKNOWN},
        {">0:name a\n", ERR_FIELD_NUMBER_ZERO},
        {">1:match '(a'\n", ERR_PATTERN_BAD},
        {">1:match 'a|b' 'a or b' # comment\n", 0},
        {">1:match\n", ERR_QUOTE_EXPECTED},
        {">1:length 5 2\n", ERR_CHECK_BOUNDS},
        {">1:length 1\n", ERR_CHECK_BOUNDS},
        {">1:length 1.5 3\n", ERR_CHECK_BOUNDS},
        {">2:range -1.5 9\n", 0},
        {">2:range x 9\n", ERR_CHECK_BOUNDS},
        {">1:required 'm' x\n", ERR_PROPERTY_TRAILING},
        {">1:required 'open\n", ERR_QUOTE_UNTERMINATED},
        {">1:oneof\n", ERR_CHECK_WORDS_MISSING},
        {">1:oneof 'a', 'b'\n", 0},
        {">1:check\n", ERR_CHECK_WORDS_MISSING},
        {">1:check ''\n", ERR_CHECK_WORDS_MISSING},
        {">9:required\n", ERR_FIELD_NOT_PLACED},
        {">1:range 1 5\n", ERR_RANGE_NOT_NUMBER},
    };
    for (const Case& c : cases) {
        SetUp();
        int status = read(c.lines);
        EXPECT_EQ(status, c.error ? 1 : 0) << c.lines;
        EXPECT_EQ(error_record.number, c.error) << c.lines;
    }
    // A reading error names the property line itself.
    SetUp();
    ASSERT_EQ(read(">1:name a\n>1:match '['\n"), 1);
    EXPECT_EQ(error_record.line, 8);
}

// A property line keeps the field defined last current for string lines.
TEST_F(PropertyLines, LeaveTheCurrentFieldForStringLines) {
    ASSERT_EQ(read(">1 'x' 'old'\n>3:name mode\n'older'\n"), 0);
    EXPECT_EQ(history_count(field(1)), 2);
    EXPECT_EQ(form().properties.number_of("mode"), 3);
}

// The checks, in the order written, the first failure winning; the
// script's message where it gives one; the place of the fault where one is
// known.
TEST_F(PropertyLines, ChecksFailWithTheirMessageAndPlace) {
    ASSERT_EQ(read(">1:required 'need it'\n"
                   ">1:length 2 3\n"
                   ">1:match '[a-z]+([.][a-z]+)?'\n"
                   ">2:range 1 99\n"
                   ">3:oneof 'z'\n"),
              0);
    struct Case {
        int field;
        std::string value;
        bool fails;
        std::string why;  // empty: not compared
        int position;
    };
    const std::vector<Case> cases = {
        {1, "", true, "need it", 0},
        {1, "  ", true, "need it", 0},
        {1, "a", true, "2 to 3 characters are needed", 1},
        {1, "abcde", true, "2 to 3 characters are needed", 3},
        {1, "\x95\x5c\x83\x5c", true, "the value does not have the form [a-z]+([.][a-z]+)?", -1},  // 表ソ: 2 characters
        {1, "ab1", true, "the value does not have the form [a-z]+([.][a-z]+)?", -1},
        {1, "ab", false, "", -1},
        {1, "a.b", false, "", -1},
        {2, "100", true, "a number from 1 to 99 is needed", -1},
        {2, "-1", true, "", -1},
        {2, "", false, "", -1},  // no number to check: required asks for one
        {2, "-", true, "", -1},
        {2, "1.5", false, "", -1},
        {2, "99", false, "", -1},
        {3, "j", true, "one of 'z' is needed", -1},
        {3, "z", false, "", -1},
    };
    for (const Case& c : cases) {
        CheckFailure f = check(c.field, c.value);
        EXPECT_EQ(f.failed, c.fails) << c.field << " " << c.value;
        if (!c.why.empty()) {
            EXPECT_EQ(f.why, c.why) << c.value;
        }
        if (c.fails) {
            EXPECT_EQ(f.position, c.position) << c.value;
        }
    }
}

// A check program: run without a shell with the value last; status 0
// passes, its first line on standard error is the message, a silent
// refusal and a program that cannot start say which.
TEST_F(PropertyLines, CheckProgramsDecideAndSayWhy) {
    ASSERT_EQ(read(">1:check 'sh' '-c' '[ \"$0\" = ok ]'\n"
                   ">3:check 'sh' '-c' 'echo \"no $0 here\" >&2; echo second >&2; exit 2'\n"
                   ">4:check 'zarvel-no-such-program'\n"),
              0);
    EXPECT_FALSE(check(1, "ok").failed);
    CheckFailure silent = check(1, "ok; true");
    EXPECT_TRUE(silent.failed);
    EXPECT_EQ(silent.why, "the check program sh refused the value without a message (exit 1)");
    EXPECT_EQ(check(3, "z").why, "no z here");
    CheckFailure missing = check(4, "AB-12");
    EXPECT_TRUE(missing.failed);
    EXPECT_EQ(missing.why.rfind("the check program zarvel-no-such-program cannot be started: ", 0), 0u) << missing.why;
}

// A program that hangs is killed when its time is up, with what it said.
TEST(CheckProgram, OneThatHangsIsKilledInTime) {
    auto start = std::chrono::steady_clock::now();
    CheckRun run = run_check_program({"sh", "-c", "echo waiting >&2; exec sleep 30"}, 300);
    long ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.kind, CheckRun::TIMED_OUT);
    EXPECT_EQ(run.first_line, "waiting");
    EXPECT_LT(ms, 5000);
}

// What each kind takes as a value given ahead, and what it becomes.
TEST_F(PropertyLines, EachKindHasItsRuleForAGivenValue) {
    ASSERT_EQ(read(">1:name name\n"), 0);
    struct Case {
        int field;
        std::string text;
        ValueFit fit;
        std::string becomes;  // the default (text, number, template) or the default choice's label
    };
    const std::vector<Case> cases = {
        {1, "abcdefghi", ValueFit::FITS, "abcdefghi"},
        {1, "abcdefghij", ValueFit::TOO_WIDE, ""},
        {1, "\x95\x5c", ValueFit::FITS, "\x95\x5c"},
        {2, "-1.5", ValueFit::FITS, "-1.5"},
        {2, "", ValueFit::FITS, ""},
        {2, "12a", ValueFit::NOT_A_NUMBER, ""},
        {2, "1.2.3", ValueFit::NOT_A_NUMBER, ""},
        {2, "123456", ValueFit::TOO_WIDE, ""},
        {3, "bzip2", ValueFit::FITS, "bzip2  "},  // a label padded for the screen, without its blanks
        {3, "bzip2  ", ValueFit::FITS, "bzip2  "},
        {3, "z", ValueFit::FITS, "gzip"},
        {3, "xz", ValueFit::NO_SUCH_CHOICE, ""},
        // The template of 5 positions in a field of 6: a free position follows.
        {4, "AB-12", ValueFit::FITS, "AB-12 "},
        {4, "ab-12", ValueFit::FITS, "AB-12 "},  // folded as the field folds typed letters
        {4, "AB", ValueFit::FITS, "AB-   "},
        {4, "AB-123", ValueFit::FITS, "AB-123"},
        {4, "AB_12", ValueFit::NOT_IN_TEMPLATE, ""},
        {4, "A!-12", ValueFit::NOT_IN_TEMPLATE, ""},
        {4, "AB-1234", ValueFit::TOO_WIDE, ""},
    };
    for (const Case& c : cases) {
        Field* f = field(c.field);
        std::string before = f->strings->text;
        int16_t before_choice = default_choice(f);
        EXPECT_EQ(set_starting_value(f, c.text), c.fit) << c.field << " " << c.text;
        if (c.fit != ValueFit::FITS) {
            EXPECT_EQ(f->strings->text, before) << c.text;
            EXPECT_EQ(default_choice(f), before_choice) << c.text;
        } else if (is_select(f)) {
            EXPECT_EQ(choice_label_of(f, default_choice(f)), c.becomes);
        } else {
            EXPECT_EQ(f->strings->text, c.becomes);
        }
    }
}

// Answers lines: one shell word after FIELD=, nothing expanded.
TEST(AnswerLines, AreOneShellWordEach) {
    struct Case {
        const char* line;
        bool ok;
        const char* field;
        const char* value;
    };
    const std::vector<Case> cases = {
        {"archive=backup.tgz", true, "archive", "backup.tgz"},
        {"3='my file'", true, "3", "my file"},
        {"  3=\"say \\\"hi\\\" \\\\ \\n\"  # why", true, "3", "say \"hi\" \\ \\n"},
        {"a=it\\'s", true, "a", "it's"},
        {"a='it'\\''s'", true, "a", "it's"},
        {"a=", true, "a", ""},
        {"a=''", true, "a", ""},
        {"a=b#c", true, "a", "b#c"},
        {"a=x=y", true, "a", "x=y"},
        {"a=\x95\x5c", true, "a", "\x95\x5c"},  // 表: its second byte is no backslash
        {"a='$HOME'", true, "a", "$HOME"},
        {"a=$HOME", false, "", ""},
        {"a=\"$HOME\"", false, "", ""},
        {"a=`date`", false, "", ""},
        {"a=two words", false, "", ""},
        {"a='open", false, "", ""},
        {"a=x;rm", false, "", ""},
        {"=x", false, "", ""},
        {"novalue", false, "", ""},
        {"a b=c", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string field, value;
        bool empty = true;
        EXPECT_EQ(parse_answer_line(c.line, field, value, empty), c.ok) << c.line;
        EXPECT_FALSE(empty) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(field, c.field) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
    for (const char* blank : {"", "   ", "# comment", "  # x=y"}) {
        std::string field, value;
        bool empty = false;
        EXPECT_TRUE(parse_answer_line(blank, field, value, empty));
        EXPECT_TRUE(empty) << blank;
    }
}

}  // namespace
