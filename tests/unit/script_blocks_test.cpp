// Format lines (screen text, field places) and output lines (pieces).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/startup.h"
#include "errors/error_report.h"
#include "model/records.h"
#include "platform/heap.h"
#include "script/blocks.h"
#include "script/setting_rules.h"
#include "tests/unit/test_form.h"

namespace {

// Runs f and gives the number left in the global error_record if f ends with ProgramExit, or 0 if
// it returns normally. A case that expects an error therefore fails with 0 when none is raised.
// The number must be read before the next reset clears the record.
template <typename F>
int error_of(F f) {
    try {
        f();
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
        return error_record.number;
    }
    return 0;
}

// The places form a binary search tree by field number, smaller numbers to the left.
// form().positions is only a head whose right child is the root, so an empty tree gives null, as
// does a number that was not placed.
const PositionNode* find_position(int number) {
    const PositionNode* node = form().positions.right;
    while (node && node->number != number) node = number < node->number ? node->left : node->right;
    return node;
}

// Counts the nodes of a subtree. Comparing it with the expected number of places catches a field
// placed by mistake, which find_position alone would not show.
int position_count(const PositionNode* node) {
    return node ? 1 + position_count(node->left) + position_count(node->right) : 0;
}

// Columns count from 1, and the width covers the marks and digits of the placeholder itself: in
// ">1 >2" field 2 has width 2 and column 4.
struct Place {
    int number, width, column;
};

// Resets before and after each test, because the form, its marks and its tab width are global and
// would otherwise carry over.
class ScriptFormatLine : public ::testing::Test {
protected:
    void SetUp() override { reset_global_state(); }
    void TearDown() override { reset_global_state(); }
    // Receives the screen text: at most 255 bytes and the ending NUL.
    char scratch[256];
};

TEST_F(ScriptFormatLine, ScreenTextAndFieldPlaces) {
    struct Case {
        const char* name;
        std::string line;
        int tab;
        std::string screen;
        std::vector<Place> places;
    };
    // A width is the number of field marks and digits, less one for a narrowing mark: ">1>>>>" is
    // 5 + 1 = 6 and ">>7<" is 2 + 1 - 1 = 2. The placeholder leaves that many blanks in the text.
    // A tab fills up to the next stop by screen columns, not bytes: after "ab" with width 8 it
    // gives 6 blanks, and still 6 with an escape sequence in front.
    const std::vector<Case> cases = {
        {"placeholder then text", ">3 name", 4, "   name", {{3, 2, 1}}},
        {"narrowed by one", ">3<", 4, " ", {{3, 1, 1}}},
        {"marks after the number widen", ">1>>>>", 4, "      ", {{1, 6, 1}}},
        {"marks before the number widen", ">>7<", 4, "  ", {{7, 2, 1}}},
        {"digits widen", "ab>123x", 4, "ab    x", {{123, 4, 3}}},
        {"two fields", ">1 >2", 4, "     ", {{1, 2, 1}, {2, 2, 4}}},
        {"tab to the next stop", "ab\tc", 8, "ab      c", {}},
        {"escape bytes take no column",
         "\\e[7mab\tc", 8, "\x1b[7mab      c", {}},
        {"raw escape byte", "\x1b[1mX>1", 4, "\x1b[1mX  ", {{1, 2, 2}}},
        {"double-byte characters take two columns", "\x82\xa0\t>1", 4, "\x82\xa0  " "  ", {{1, 2, 5}}},
        {"tab width 0 drops tabs", "a\tb", 0, "ab", {}},
        {"tab width 1", "a\tb", 1, "a b", {}},
        {"backslash before the mark is literal", "\\>3", 4, ">3", {}},
        {"backslash before a backslash", "\\\\x", 4, "\\x", {}},
        {"backslash t is the letter", "\\t", 4, "t", {}},
        {"backslash before a control byte is dropped", "a\\\x01" "b", 4, "ab", {}},
        {"backslash before a tab leaves the tab", "a\\\tb", 4, "a   b", {}},
        {"backslash before a double-byte character", "\\\x82\xa0", 4, "\x82\xa0", {}},
        {"final backslash", "ab\\", 4, "ab", {}},
        {"lone lead byte dropped", "\x82 x", 4, " x", {}},
        {"unprintable bytes dropped", "a\x7f\x80\x01\xfd" "b", 4, "ab", {}},
        {"half-width katakana kept", "\xb1\xdf", 4, "\xb1\xdf", {}},
        {"narrowing mark alone is text", "a<b", 4, "a<b", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Field numbers come back from case to case, and placing one twice is error 101, so each
        // case needs an empty tree. The tab width has to be set after the reset, which puts it
        // back to 4.
        reset_global_state();
        form().settings.tab_width = static_cast<int16_t>(c.tab);
        read_format_line(form(), scratch, c.line.c_str(), 4);
        EXPECT_EQ(std::string(scratch), c.screen);
        // The count comes first; with it, finding each listed place below proves that there are no
        // others.
        EXPECT_EQ(position_count(form().positions.right), static_cast<int>(c.places.size()));
        for (const Place& p : c.places) {
            const PositionNode* node = find_position(p.number);
            ASSERT_NE(node, nullptr) << p.number;
            EXPECT_EQ(node->width, p.width);
            EXPECT_EQ(node->column, p.column);
            EXPECT_EQ(node->row, 4);
        }
    }
}

TEST_F(ScriptFormatLine, Errors) {
    struct Case {
        std::string line;
        int error;
    };
    // Error 66 is a width below 1: ">3<<" comes to 1 + 1 - 2 = 0, while ">3<" with width 1 is
    // accepted. Error 62 is a field mark with no number after it, and 65 an escape sequence that
    // has no final letter or does not fit. The long one needs 250 + 7 = 257 bytes, since \e
    // becomes a single byte.
    const std::vector<Case> cases = {
        {">3<<", 66},
        {">1<<<", 66},
        {">x", 62},
        {"ab>", 62},
        {">>", 62},
        {"\\e[12", 65},
        {"ab\\e", 65},
        {"\x1b", 65},
        {std::string(250, 'a') + "\\e[1234m", 65},  // runs past 255 bytes
        {">1 >1", 101},
        {">99999", 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        reset_global_state();
        EXPECT_EQ(error_of([&] { read_format_line(form(), scratch, c.line.c_str(), 1); }), c.error);
    }
}

TEST_F(ScriptFormatLine, FieldPlacedTwiceNamesTheField) {
    read_format_line(form(), scratch, ">7", 1);
    EXPECT_EQ(error_of([&] { read_format_line(form(), scratch, "x >7", 2); }), 101);
    EXPECT_STREQ(error_record.context, " (\x91\xe6 7 \x97\x93)");  // " (第 7 欄)"
    // The refused second placing must leave the first one as it was, in row 1.
    const PositionNode* node = find_position(7);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->row, 1);
}

TEST_F(ScriptFormatLine, FieldZeroIsTheRunCounterPlace) {
    // Number 0 goes to run_counter and not into the tree of places. The width follows the same
    // sum: three marks and one digit make 4.
    read_format_line(form(), scratch, "run >0>>", 3);
    EXPECT_EQ(form().run_counter.column, 5);
    EXPECT_EQ(form().run_counter.row, 3);
    EXPECT_EQ(form().run_counter.width, 4);
    EXPECT_EQ(form().positions.right, nullptr);
    // Both zeros count for the width, 1 + 2 = 3, although the number is still 0. Unlike a field,
    // the counter may be placed again without error 101.
    read_format_line(form(), scratch, ">00", 6);  // a second one replaces the first
    EXPECT_EQ(form().run_counter.column, 1);
    EXPECT_EQ(form().run_counter.row, 6);
    EXPECT_EQ(form().run_counter.width, 3);
}

TEST_F(ScriptFormatLine, MarksFollowTheSettings) {
    set_field_mark(form().settings, '!');
    set_narrowing_mark(form().settings, '~');
    // With the marks changed, "!!3~" gives 2 + 1 - 1 = 2 blanks, and ">2" is ordinary text that
    // places no field.
    read_format_line(form(), scratch, "!!3~ >2", 1);
    EXPECT_STREQ(scratch, "   >2");
    const PositionNode* node = find_position(3);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->width, 2);
    EXPECT_EQ(find_position(2), nullptr);
}

TEST_F(ScriptFormatLine, TextIsKeptWithin255Bytes) {
    // Plain text is cut at 255 bytes.
    read_format_line(form(), scratch, std::string(300, 'a').c_str(), 1);
    // The 300 bytes are cut without an error, unlike an escape sequence that does not fit.
    EXPECT_EQ(std::string(scratch), std::string(255, 'a'));

    // A double-byte character that would take byte 255 ends the text.
    read_format_line(form(), scratch, (std::string(254, 'a') + "\x82\xa0" "b").c_str(), 1);
    // The character would need bytes 255 and 256. The "b" after it would fit in byte 255 but is
    // dropped too, because the text ends there.
    EXPECT_EQ(std::string(scratch), std::string(254, 'a'));

    // Tab blanks stop at 255 bytes.
    form().settings.tab_width = 8;
    // The next stop after 250 columns is at 256, which asks for 6 blanks; only 5 fit, and the "b"
    // is lost.
    read_format_line(form(), scratch, (std::string(250, 'a') + "\tb").c_str(), 1);
    EXPECT_EQ(std::string(scratch), std::string(250, 'a') + std::string(5, ' '));

    // A placeholder's blanks, and its width, are cut at 255 bytes.
    read_format_line(form(), scratch, (std::string(250, 'a') + ">1>>>>>>>>>").c_str(), 2);
    EXPECT_EQ(std::string(scratch), std::string(250, 'a') + std::string(5, ' '));
    const PositionNode* node = find_position(1);
    ASSERT_NE(node, nullptr);
    // The field starts right after the 250 letters, and its width is cut together with its blanks,
    // so that its last column is 251 + 5 - 1 = 255.
    EXPECT_EQ(node->column, 251);
    EXPECT_EQ(node->width, 5);

    // An escape sequence whose letter is byte 255 still fits.
    read_format_line(form(), scratch, (std::string(250, 'a') + "\\e[12m").c_str(), 3);
    EXPECT_EQ(std::string(scratch), std::string(250, 'a') + "\x1b[12m");
}

// ---- Output lines

struct Piece {
    // -1 for literal text, the number for a field (0 for the run counter), or PIECE_VALUE for an
    // inserted value that keeps its reference.
    int tag;
    std::string text;
    bool operator==(const Piece& o) const { return tag == o.tag && text == o.text; }
};

// gtest finds this operator by the argument's namespace and uses it to print the pieces when a
// comparison of vectors fails.
std::ostream& operator<<(std::ostream& os, const Piece& p) { return os << "{" << p.tag << ", \"" << p.text << "\"}"; }

// output_entries is a head node, so the first entry is its next; the result is null when nothing
// was read. Tests that read several lines use this to look at the newest one without a reset in
// between.
const LineNode* last_entry() {
    const LineNode* entry = form().output_entries.next;
    while (entry && entry->next) entry = entry->next;
    return entry;
}

// Skips the head of the entry's piece list and copies tags and texts, so a result can be compared
// as a whole. The entry must not be null.
std::vector<Piece> pieces_of(const LineNode* entry) {
    std::vector<Piece> result;
    for (const LineNode* p = entry->pieces->next; p; p = p->next) result.push_back({p->tag, p->text});
    return result;
}

// Besides the global state, this fixture looks after the environment variables its lines refer to.
// ZVOUT_UNSET is removed in case the surrounding environment defines it.
class ScriptOutputLine : public ::testing::Test {
protected:
    void SetUp() override {
        reset_global_state();
        unsetenv("ZVOUT_UNSET");
        setenv("ZVOUT_SET", "val", 1);
    }
    void TearDown() override {
        reset_global_state();
        unsetenv("ZVOUT_SET");
        unsetenv("ZVOUT_LONG");
    }
    // Sets the words that %1, %2 and so on refer to; there is no program name in front, so the
    // first word is %1. The words and the pointers to them are members, so they stay in place
    // until the next call or the end of the test.
    void arguments(std::vector<std::string> words) {
        words_ = std::move(words);
        argv_.clear();
        for (std::string& w : words_) argv_.push_back(w.data());
        set_program_arguments(static_cast<int>(argv_.size()), argv_.data());
    }
    char scratch[256];
    std::vector<std::string> words_;
    std::vector<char*> argv_;
};

TEST_F(ScriptOutputLine, PiecesOfEachLine) {
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::string> args;
        std::vector<Piece> pieces;
        bool no_line_end;
    };
    // Unquoted arguments and variables melt into the literal text around them, while a field cuts
    // it. Literal pieces stand on both sides of a field even when empty, so ">1>2" gives five
    // pieces. Octal escapes take up to three digits: "\1012" is 101 octal, "A", and then "2". A
    // lone lead byte is dropped from the line's own text but kept in an inserted argument.
    const std::vector<Case> cases = {
        {"arguments, a field and a final backslash", "echo %1 >2\\", {"x", "y"},
         {{-1, "echo x "}, {2, ""}, {-1, ""}}, true},
        {"all arguments, none given", "a%0b", {}, {{-1, "ab"}}, false},
        {"all arguments", "a%0b", {"x", "y"}, {{-1, "ax yb"}}, false},
        {"missing argument", "a%3b", {"x"}, {{-1, "ab"}}, false},
        {"inserted argument kept byte for byte", "[%1]", {"a\x82 b\x81"}, {{-1, "[a\x82 b\x81]"}}, false},
        {"unset variable", "%ZVOUT_UNSET%/x", {}, {{-1, "/x"}}, false},
        {"set variable", "[%ZVOUT_SET%]", {}, {{-1, "[val]"}}, false},
        {"doubled parameter mark", "100%%", {}, {{-1, "100%"}}, false},
        {"octal, hex and plain escapes", "\\101\\x41\\q", {}, {{-1, "AAq"}}, false},
        {"at most three octal digits", "\\1012", {}, {{-1, "A2"}}, false},
        {"at most two hex digits", "\\x414\\X4a", {}, {{-1, "A4J"}}, false},
        {"x without a hex digit is the letter", "\\xg\\X", {}, {{-1, "xgX"}}, false},
        {"letter escapes", "\\e\\v\\t\\r\\n\\f\\b", {}, {{-1, "\x1b\v\t\r\n\f\b"}}, false},
        {"quoted marks and backslash", "\\>1 \\%1 \\\\ \\\"", {"a"}, {{-1, ">1 %1 \\ \""}}, false},
        {"tabs and control bytes kept", "a\tb\x01", {}, {{-1, "a\tb\x01"}}, false},
        {"run counter", "n=>0", {}, {{-1, "n="}, {0, ""}, {-1, ""}}, false},
        {"fields back to back", ">1>2", {}, {{-1, ""}, {1, ""}, {-1, ""}, {2, ""}, {-1, ""}}, false},
        {"double-byte characters", "\x82\xa0\\\x82\xa0", {}, {{-1, "\x82\xa0\x82\xa0"}}, false},
        {"lone lead byte dropped", "a\x82 b", {}, {{-1, "a b"}}, false},
        {"escape of value 0 is left out", "a\\0b\\x00c", {}, {{-1, "abc"}}, false},
        {"empty line", "", {}, {{-1, ""}}, false},
        {"only a backslash", "\\", {}, {{-1, ""}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_global_state();
        setenv("ZVOUT_SET", "val", 1);
        // Must follow the reset, which clears the program arguments.
        arguments(c.args);
        read_output_line(form(), scratch, c.line.c_str());
        const LineNode* entry = last_entry();
        ASSERT_NE(entry, nullptr);
        // The first byte of the entry's own text is a flag: 1 when a final backslash asked for no
        // line end. The backslash itself is in no piece.
        EXPECT_EQ(entry->text[0], c.no_line_end ? 1 : 0);
        EXPECT_EQ(pieces_of(entry), c.pieces);
    }
}

TEST_F(ScriptOutputLine, Errors) {
    struct Case {
        const char* line;
        int error;
        const char* context;
    };
    // "\400" is 256, one more than a byte can hold, and the context quotes the escape without the
    // text after it. Error 63 is a parameter mark without a usable name or closing mark. Error 112
    // is about ">[" and ">]" that do not pair up; ">] >[" has one of each, but in the wrong order.
    const std::vector<Case> cases = {
        {"\\400", 102, " (\\400)"},
        {"\\777x", 102, " (\\777)"},
        {"a >x", 62, ""},
        {"a>", 62, ""},
        {"a >'x", 62, ""},
        {"a >'", 62, ""},
        {"%'", 63, ""},
        {"%NOCLOSE", 63, ""},
        {"%A B%", 63, ""},
        {"%", 63, ""},
        {">40000", 61, ""},
        {"ls >[-C >1", 112, ""},
        {"ls -C >1>]", 112, ""},
        {">] >[", 112, ""},
        {">[>[>1>]\\", 112, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        reset_global_state();
        EXPECT_EQ(error_of([&] { read_output_line(form(), scratch, c.line); }), c.error);
        // Compared for every case; the reset before each one keeps the context of the case before
        // from showing here.
        EXPECT_STREQ(error_record.context, c.context);
    }
}

// A value piece: an argument or variable that the command builder quotes
// (or splits) by the rules of the shell the command is for.
Piece value(char how, const std::string& reference, const std::string& text) {
    // The text of a value piece is the flag byte, the reference as written in the line,
    // PIECE_VALUE_MARK and then the value: value(PIECE_QUOTED, "%'1", "my file") has "%'1" before
    // the mark and "my file" after it.
    return {PIECE_VALUE, std::string(1, how) + reference + PIECE_VALUE_MARK + text};
}

// A quote mark after the field or parameter mark (or @ for the words of
// the value), or option q for every reference, has the text go in quoted
// for the shell: a flag byte in the piece of a field, a value piece for an
// argument or a variable, quoted when the commands are built.
TEST_F(ScriptOutputLine, QuotedReferences) {
    // For a field the flag byte is the whole text of the piece, since its value is not known when
    // the line is read. A plain reference leaves that text empty.
    const std::string Q(1, PIECE_QUOTED);
    const std::string S(1, PIECE_SPLIT);
    const std::string O(1, PIECE_QUOTED_BY_OPTION);
    struct Case {
        const char* name;
        bool quote_all;
        std::string line;
        std::vector<std::string> args;
        std::vector<Piece> pieces;
    };
    // "%'0" makes one value piece for each argument with a literal blank between them, and none
    // without arguments. "%'3" with no third argument still makes a piece with empty text, where a
    // plain "%3" adds nothing. In "100%%'1" the doubled mark is taken first, which leaves "'1" as
    // text. Option q flags a plain ">1" with its own byte, but an explicit "@" as in ">@2" keeps
    // its meaning.
    const std::vector<Case> cases = {
        {"quoted field", false, "cp >'1 >2 >@3", {},
         {{-1, "cp "}, {1, Q}, {-1, " "}, {2, ""}, {-1, " "}, {3, S}, {-1, ""}}},
        {"quoted counter", false, "n>'0", {}, {{-1, "n"}, {0, Q}, {-1, ""}}},
        {"quoted argument", false, "cp %'1 %2", {"my file", "b c"},
         {{-1, "cp "}, value(PIECE_QUOTED, "%'1", "my file"), {-1, " b c"}}},
        {"each argument on its own", false, "[%'0]", {"a b", "x"},
         {{-1, "["}, value(PIECE_QUOTED, "%'0", "a b"), {-1, " "}, value(PIECE_QUOTED, "%'0", "x"), {-1, "]"}}},
        {"words of an argument", false, "%@1", {"a 'b c'"}, {{-1, ""}, value(PIECE_SPLIT, "%@1", "a 'b c'"), {-1, ""}}},
        {"no arguments", false, "[%'0]", {}, {{-1, "[]"}}},
        {"missing argument is the empty word", false, "[%'3]", {"x"},
         {{-1, "["}, value(PIECE_QUOTED, "%'3", ""), {-1, "]"}}},
        {"quoted variable", false, "[%'ZVOUT_SET%] [%@ZVOUT_UNSET%]", {},
         {{-1, "["}, value(PIECE_QUOTED, "%'ZVOUT_SET%", "val"), {-1, "] ["},
          value(PIECE_SPLIT, "%@ZVOUT_UNSET%", ""), {-1, "]"}}},
        {"doubled mark stays literal", false, "100%%'1", {"x"}, {{-1, "100%'1"}}},
        {"option q quotes every reference", true, "%1 %ZVOUT_SET% >1 >@2", {"a b"},
         {{-1, ""}, value(PIECE_QUOTED, "%1", "a b"), {-1, " "}, value(PIECE_QUOTED, "%ZVOUT_SET%", "val"),
          {-1, " "}, {1, O}, {-1, " "}, {2, S}, {-1, ""}}},
        {"option q leaves literal text alone", true, "echo 'x y' ;", {}, {{-1, "echo 'x y' ;"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_global_state();
        setenv("ZVOUT_SET", "val", 1);
        // Set before reading, because the flags are put into the pieces while the line is read.
        form().settings.quote_references = c.quote_all;
        arguments(c.args);
        read_output_line(form(), scratch, c.line.c_str());
        EXPECT_EQ(pieces_of(last_entry()), c.pieces);
    }
}

// Words typed at the prompt are shell text: every reference puts them in
// as typed.
TEST_F(ScriptOutputLine, TypedWordsGoInAsTyped) {
    arguments({"'my file'", "~/x"});
    set_arguments_typed(true);
    read_output_line(form(), scratch, "cp %'1 %@2 %0");
    // All three kinds of reference end up in a single literal piece without flags, so nothing is
    // left to be quoted later. %0 joins the two words with a blank.
    EXPECT_EQ(pieces_of(last_entry()), (std::vector<Piece>{{-1, "cp 'my file' ~/x 'my file' ~/x"}}));
}

TEST_F(ScriptOutputLine, QuotedFormsFollowTheMarks) {
    set_field_mark(form().settings, '!');
    set_parameter_mark(form().settings, '$');
    arguments({"a b"});
    // The quoted forms belong to the current marks: ">'1" and "%'1" stay literal with their
    // quotes, while "!'1" and "$'1" are references. The value piece records the reference with the
    // new mark.
    read_output_line(form(), scratch, ">'1 %'1 !'1 $'1");
    EXPECT_EQ(pieces_of(last_entry()), (std::vector<Piece>{{-1, ">'1 %'1 "},
                                                           {1, std::string(1, PIECE_QUOTED)},
                                                           {-1, " "},
                                                           value(PIECE_QUOTED, "$'1", "a b"),
                                                           {-1, ""}}));
    // With the parameter mark ' itself, '' is one literal mark as before.
    reset_global_state();
    set_parameter_mark(form().settings, '\'');
    arguments({"x"});
    // The doubled mark is recognized before a quoted reference: "''" gives one quote and "1" stays
    // text. The single "'1" after it is argument 1.
    read_output_line(form(), scratch, "''1 '1");
    EXPECT_EQ(pieces_of(last_entry()), (std::vector<Piece>{{-1, "'1 x"}}));
}

TEST_F(ScriptOutputLine, EntriesKeepReadingOrderAndMarksFollowTheSettings) {
    read_output_line(form(), scratch, "first");
    set_field_mark(form().settings, '!');
    set_parameter_mark(form().settings, '$');
    arguments({"arg"});
    // The marks in force when a line is read decide. Here ">1 %1 " is text, "!1" is field 1, and
    // the argument joins the blank before it as " arg".
    read_output_line(form(), scratch, ">1 %1 !1 $1");
    const LineNode* first = form().output_entries.next;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pieces_of(first), (std::vector<Piece>{{-1, "first"}}));
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(pieces_of(first->next), (std::vector<Piece>{{-1, ">1 %1 "}, {1, ""}, {-1, " arg"}}));
    EXPECT_EQ(first->next->next, nullptr);
}

// Joins the literal pieces, checking each holds at most 255 bytes.
std::string literal_text(const LineNode* entry) {
    // For lines of literal text only, since any other tag fails the test. Callers compare the
    // joined text, so where a piece ends does not matter to them.
    std::string text;
    for (const LineNode* p = entry->pieces->next; p; p = p->next) {
        EXPECT_EQ(p->tag, -1);
        EXPECT_LE(std::string(p->text).size(), 255u);
        text += p->text;
    }
    return text;
}

TEST_F(ScriptOutputLine, LongLiteralTextIsSplitInvisibly) {
    const std::string a200(200, 'a');
    const std::string b100(100, 'b');
    arguments({b100});
    // 200 + 100 + 50 bytes are more than one piece can hold, so the line must be continued in
    // another.
    read_output_line(form(), scratch, (a200 + "%1" + a200.substr(0, 50)).c_str());
    EXPECT_EQ(literal_text(last_entry()), a200 + b100 + a200.substr(0, 50));

    // All arguments inserted one by one, with their blanks.
    arguments({b100, b100, b100});
    read_output_line(form(), scratch, "%0");
    EXPECT_EQ(literal_text(last_entry()), b100 + " " + b100 + " " + b100);

    // A double-byte character is never split between pieces.
    std::string line(254, 'c');
    // With the character the line has 256 bytes. The first piece has room for one more byte after
    // the 254 letters, but must leave it unused so that both bytes go into the next piece.
    line += "\x82\xa0";
    read_output_line(form(), scratch, line.c_str());
    const LineNode* entry = last_entry();
    EXPECT_EQ(literal_text(entry), line);
    EXPECT_EQ(std::string(entry->pieces->next->text), std::string(254, 'c'));
}

TEST_F(ScriptOutputLine, InsertedTextLongerThanAPieceGoesInWhole) {
    // The value alone is longer than the 255 bytes of a piece, so it has to be cut within itself
    // and not only at its ends.
    setenv("ZVOUT_LONG", std::string(300, 'v').c_str(), 1);
    read_output_line(form(), scratch, "x%ZVOUT_LONG%y");
    EXPECT_EQ(literal_text(last_entry()), std::string("x").append(300, 'v').append("y"));

    // Where it passes from one piece to the next, no double-byte character
    // is split.
    const std::string value = std::string(254, 'v') + "\x82\xa0" + std::string(50, 'w');
    setenv("ZVOUT_LONG", value.c_str(), 1);
    read_output_line(form(), scratch, "%ZVOUT_LONG%");
    EXPECT_EQ(literal_text(last_entry()), value);
}

}  // namespace
