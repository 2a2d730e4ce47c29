// The line-editing primitives: character and word steps over Shift-JIS
// text, insertion into a full field through the overflow ring, deletion into
// the deletion ring and putting deleted characters back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editing/line_editing.h"

namespace {

// Kept as separate literals so that a hex escape ends where the macro ends: in one literal, \xa0
// followed by "b" would be read on as a longer hex number.
#define HIRA_A "\x82\xa0"  // "あ"
#define HIRA_I "\x82\xa2"  // "い"
#define KANJI_A "\x88\x9f"  // "亜": its second byte is itself in the lead range

// A value buffer of exactly width + 1 bytes on the heap, so that the
// address sanitizer catches any write past the field; with an overflow ring
// of its own and a deletion ring of its own or another line's.
class Line {
public:
    // The text must fit in width bytes, as nothing here checks it. The zero fill supplies the
    // terminator, for which a full field needs the extra byte.
    Line(const std::string& text, int width, ByteRing* deleted = nullptr)
        : buffer_(static_cast<std::size_t>(width) + 1, '\0') {
        std::memcpy(buffer_.data(), text.data(), text.size());
        state_ = {buffer_.data(), static_cast<int16_t>(text.size()), static_cast<int16_t>(width),
                  deleted ? deleted : &deleted_, &overflow_};
    }
    Line(const Line&) = delete;  // the state points into the buffer
    char* data() { return buffer_.data(); }
    LineState& state() { return state_; }
    std::string text() const { return std::string(buffer_.data()); }
    ByteRing& deleted() { return *state_.deleted; }
    ByteRing& overflow() { return overflow_; }

private:
    std::vector<char> buffer_;
    ByteRing deleted_;
    ByteRing overflow_;
    LineState state_;
};

class EditingLine : public ::testing::Test {};

// One operation of a scenario and what the text and position are after it.
enum Op { TYPE, DELETE_AT, DELETE_BEFORE, UNDELETE };
// The position is given afresh in each step and does not carry over from the result of the one
// before; the text and both rings do carry over.
struct Step {
    Op op;
    int pos;
    std::string bytes;  // TYPE: one byte or a double-byte pair
    std::string want_text;
    int want_pos;
};
struct Scenario {
    const char* name;
    std::string text;
    int width;
    std::vector<Step> steps;
};

int apply(Line& line, const Step& s) {
    switch (s.op) {
    case TYPE:
        // The number of bytes alone picks the primitive, so a pair with an invalid second byte
        // such as 82 1f still reaches insert_double and has to be refused there.
        if (s.bytes.size() == 2) return insert_double(line.state(), s.bytes[0], s.bytes[1], s.pos);
        return insert_char(line.state(), s.bytes[0], s.pos);
    case DELETE_AT:
        return delete_char(line.state(), s.pos, DEL_AT);
    case DELETE_BEFORE:
        return delete_char(line.state(), s.pos, DEL_BEFORE);
    case UNDELETE:
        return undelete_char(line.state(), s.pos);
    }
    return -1;
}

class EditingLineScenario : public EditingLine, public ::testing::WithParamInterface<Scenario> {};

TEST_P(EditingLineScenario, TextAndPositionAfterEachStep) {
    const Scenario& sc = GetParam();
    Line line(sc.text, sc.width);
    for (std::size_t i = 0; i < sc.steps.size(); ++i) {
        const Step& s = sc.steps[i];
        int pos = apply(line, s);
        EXPECT_EQ(line.text(), s.want_text) << "step " << i;
        EXPECT_EQ(pos, s.want_pos) << "step " << i;
        EXPECT_EQ(line.state().length, static_cast<int>(s.want_text.size())) << "step " << i;
        EXPECT_LE(line.state().length, sc.width) << "step " << i;
    }
}

// The last character pushed out is the first to come back, and a double-byte one waits for two
// free bytes. With "abcde" in width 5, HIRA_A typed at 3 pushes out e, then d. Deleting a leaves 4
// bytes, so d returns; deleting b lets e follow. In the scenario starting with HIRA_I "ab" HIRA_A
// in width 6, HIRA_A goes out before b. Deleting HIRA_I leaves "zyxa": b returns, the one byte
// left is too small for HIRA_A, and that one returns after z is deleted.
const Scenario SCENARIOS[] = {
    {"FullFieldPushesLastCharOutAndDeletionBringsItBack", "abcde", 5,
     {{TYPE, 0, "x", "xabcd", 1}, {DELETE_AT, 0, "", "abcde", 0}}},
    {"TypingAfterTheLastByteOfAFullFieldIsIgnored", "abcde", 5,
     {{TYPE, 5, "x", "abcde", 5}, {DELETE_AT, 0, "", "bcde", 0}}},
    {"SingleByteInFullFieldPushesOutWholeDoubleByteChar", "ab" HIRA_A, 4,
     {{TYPE, 2, "x", "abx", 3}, {DELETE_AT, 0, "", "bx" HIRA_A, 0}}},
    {"PushedOutDoubleByteCharWaitsForTwoFreeBytes", "abc" HIRA_A, 5,
     {{TYPE, 0, HIRA_I, HIRA_I "abc", 2},
      {DELETE_AT, 4, "", HIRA_I "ab", 4},
      {DELETE_AT, 0, "", "ab" HIRA_A, 0}}},
    {"DoubleByteRefusedInLastFreeByteButPushesOutFromStart", "abcd", 5,
     {{TYPE, 4, HIRA_A, "abcd", 4}, {TYPE, 0, HIRA_A, HIRA_A "abc", 2}, {DELETE_AT, 0, "", "abcd", 0}}},
    {"DoubleByteOnLastByteOfFullFieldIsRefused", "abcde", 5, {{TYPE, 4, HIRA_A, "abcde", 4}}},
    {"DoubleByteBeforeTwoSinglesPushesBothOutNewestOnTop", "abcde", 5,
     {{TYPE, 3, HIRA_A, "abc" HIRA_A, 5}, {DELETE_AT, 0, "", "bc" HIRA_A "d", 0},
      {DELETE_AT, 0, "", "c" HIRA_A "de", 0}}},
    {"DeletedDoubleByteCharRefillsTwoSingleBytes", HIRA_A "abc", 5,
     {{TYPE, 0, "x", "x" HIRA_A "ab", 1},
      {TYPE, 0, "y", "yx" HIRA_A "a", 1},
      {DELETE_AT, 2, "", "yxabc", 2}}},
    {"RefillAfterDoubleByteDeletionPushesBackALeadThatDoesNotFit", HIRA_I "ab" HIRA_A, 6,
     {{TYPE, 0, "x", "x" HIRA_I "ab", 1},
      {TYPE, 0, "y", "yx" HIRA_I "ab", 1},
      {TYPE, 0, "z", "zyx" HIRA_I "a", 1},
      {DELETE_AT, 3, "", "zyxab", 3},
      {DELETE_AT, 0, "", "yxab" HIRA_A, 0}}},
    {"DeletingPastTheEndDoesNothing", "ab", 5, {{DELETE_AT, 2, "", "ab", 2}}},
    {"BackspaceOverDoubleByteCharAndUndeletePutsCursorAfterIt", "a" HIRA_A "b", 8,
     {{DELETE_BEFORE, 1, "", "ab", 1}, {UNDELETE, 1, "", "a" HIRA_A "b", 3}}},
    {"DeleteAtAndUndeleteLeavesCursorInFront", "a" HIRA_A "b", 8,
     {{DELETE_AT, 1, "", "ab", 1}, {UNDELETE, 1, "", "a" HIRA_A "b", 1}}},
    {"RepeatedUndeleteAfterDeleteToEndRestoresOrder", "abcd", 8,
     {{DELETE_AT, 1, "", "acd", 1},
      {DELETE_AT, 1, "", "ad", 1},
      {DELETE_AT, 1, "", "a", 1},
      {UNDELETE, 1, "", "ad", 1},
      {UNDELETE, 1, "", "acd", 1},
      {UNDELETE, 1, "", "abcd", 1}}},
    {"RepeatedUndeleteAfterDeleteToStartRestoresOrder", "abcd", 8,
     {{DELETE_BEFORE, 2, "", "abd", 2},
      {DELETE_BEFORE, 1, "", "ad", 1},
      {DELETE_BEFORE, 0, "", "d", 0},
      {UNDELETE, 0, "", "ad", 1},
      {UNDELETE, 1, "", "abd", 2},
      {UNDELETE, 2, "", "abcd", 3}}},
    {"UndeleteIntoFullFieldPushesLastCharIntoOverflow", "xabc", 4,
     {{DELETE_AT, 0, "", "abc", 0},
      {TYPE, 3, "y", "abcy", 4},
      {UNDELETE, 0, "", "xabc", 0},
      {DELETE_AT, 0, "", "abcy", 0}}},
    {"UndeleteAtTheEndOfAFullFieldLosesTheChar", "xab", 3,
     {{DELETE_AT, 0, "", "ab", 0}, {TYPE, 2, "c", "abc", 3}, {UNDELETE, 3, "", "abc", 3}}},
    {"InsertRejectsSecondByteOutsideTrailRange", "ab", 8, {{TYPE, 1, "\x82\x1f", "ab", 1}}},
};

INSTANTIATE_TEST_SUITE_P(EditingPrimitives, EditingLineScenario, ::testing::ValuesIn(SCENARIOS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditingLine, DeletionRingKeepsOnlyTheLast80Bytes) {
    std::string text;
    for (int i = 0; i < 81; ++i) text += static_cast<char>('!' + i);
    Line line(text, 100);
    for (int i = 0; i < 81; ++i) delete_char(line.state(), 0, DEL_AT);
    EXPECT_EQ(line.text(), "");
    // Undeleting at 0 puts the latest deletion back first and the older ones in front of it, which
    // rebuilds the original order. The 81st call finds the ring empty and changes nothing.
    for (int i = 0; i < 81; ++i) undelete_char(line.state(), 0);
    EXPECT_TRUE(line.deleted().empty());
    EXPECT_EQ(line.text(), text.substr(1));
}

TEST_F(EditingLine, DoubleByteCharWhoseSecondByteFellOutOfTheRingIsNotHalfRestored) {
    std::string text = HIRA_A + std::string(79, 'b');  // 81 bytes
    Line line(text, 100);
    // Eighty deletions take 81 bytes, as the first one removes two, so one byte of that pair has
    // dropped out of the 80-byte ring. The last undelete below meets the other byte and has to
    // discard it: the ring ends up empty and the text is the 79 b's.
    for (int i = 0; i < 80; ++i) delete_char(line.state(), 0, DEL_AT);
    EXPECT_EQ(line.text(), "");
    for (int i = 0; i < 80; ++i) undelete_char(line.state(), 0);
    EXPECT_TRUE(line.deleted().empty());
    EXPECT_EQ(line.text(), std::string(79, 'b'));
}

TEST_F(EditingLine, DeletionRingSpansFieldsButOverflowClearLosesPushedOutChars) {
    Line first("abcde", 5);
    insert_char(first.state(), 'x', 0);  // e into the overflow ring
    first.overflow().clear();
    // This frees a byte; with the overflow ring still filled, the e would move back in and give
    // "xabce".
    delete_char(first.state(), 4, DEL_AT);
    EXPECT_EQ(first.text(), "xabc");
    delete_char(first.state(), 0, DEL_AT);
    EXPECT_EQ(first.text(), "abc");

    // Shares the ring of the first line, which holds d and then x. The newest comes out first, and
    // as both were deleted under the cursor the position stays at 0, so d lands in front of x.
    Line second("", 10, &first.deleted());
    int pos = undelete_char(second.state(), 0);
    EXPECT_EQ(second.text(), "x");
    EXPECT_EQ(pos, 0);
    undelete_char(second.state(), 0);
    EXPECT_EQ(second.text(), "dx");
}

TEST_F(EditingLine, ClearEmptiesTheDeletionRing) {
    Line line("ab", 5);
    delete_char(line.state(), 0, DEL_AT);
    EXPECT_FALSE(line.deleted().empty());
    line.deleted().clear();
    EXPECT_TRUE(line.deleted().empty());
    EXPECT_EQ(undelete_char(line.state(), 0), 0);
    EXPECT_EQ(line.text(), "b");
}

// Without rings the deleted and pushed-out characters are gone for good, and
// nothing is written anywhere for them.
TEST_F(EditingLine, WithoutRingsNothingIsKept) {
    std::vector<char> buffer(6, '\0');
    std::memcpy(buffer.data(), "abcde", 5);
    LineState line{buffer.data(), 5, 5};
    insert_char(line, 'x', 0);
    EXPECT_STREQ(buffer.data(), "xabcd");
    // The freed byte stays free: the e pushed out by the x has nowhere to come back from.
    delete_char(line, 0, DEL_AT);
    EXPECT_STREQ(buffer.data(), "abcd");
    EXPECT_EQ(undelete_char(line, 0), 0);
    EXPECT_STREQ(buffer.data(), "abcd");
}

struct CharStep {
    std::string text;
    int pos;
    int prev;
    int next;
};

// A backward step cannot go by the preceding byte alone. Two KANJI_A are 88 9f 88 9f, four bytes
// in the lead range, and it takes pairing them from the start to see that the character before 4
// begins at 2. At either end of the text the step stays where it is.
TEST_F(EditingLine, CharacterStepsStayOnCharacterBoundaries) {
    const std::vector<CharStep> cases = {
        {"a" KANJI_A "b", 0, 0, 1}, {"a" KANJI_A "b", 1, 0, 3}, {"a" KANJI_A "b", 3, 1, 4},
        {"a" KANJI_A "b", 4, 3, 4}, {KANJI_A KANJI_A, 2, 0, 4}, {KANJI_A KANJI_A, 4, 2, 4},
        {"", 0, 0, 0},
    };
    for (const CharStep& c : cases) {
        Line line(c.text, 10);
        EXPECT_EQ(prev_char(line.state(), c.pos), c.prev) << c.text << " @" << c.pos;
        EXPECT_EQ(next_char(line.state(), c.pos), c.next) << c.text << " @" << c.pos;
    }
}

struct WordStep {
    std::string text;
    int pos;
    bool right;
    int want;
};

TEST_F(EditingLine, WordStepsByLettersOrByDoubleByteRuns) {
    // "あい ab う": あ 0-1, い 2-3, blank 4, a 5, b 6, blank 7, う 8-9
    const std::string mixed = HIRA_A HIRA_I " ab " HIRA_A;
    // The character at the position picks what counts as a word. From the HIRA_A at 0 in mixed, a
    // step right passes " ab " and stops at the next double-byte run, 8; from the a at 5 there is
    // no later single-byte word, so it runs to the end, 10. To the left, 8 goes to 0 past the
    // letters, and the blank at 7 goes to 5.
    const std::vector<WordStep> cases = {
        {"abc def", 0, true, 4},  {"abc def", 4, false, 0}, {"abc def", 3, false, 0},
        {"abc def", 4, true, 7},  {"abc def", 7, false, 4}, {"abc def", 5, false, 4},
        {"12 ab", 0, true, 3},    {"a.b", 0, true, 2},      {"ab", 0, false, 0},
        {mixed, 0, true, 8},      {mixed, 5, true, 10},     {mixed, 8, false, 0},
        {mixed, 7, false, 5},     {mixed, 2, true, 8},
        {KANJI_A KANJI_A "a", 4, false, 0}, {KANJI_A KANJI_A "a", 0, true, 5},
    };
    for (const WordStep& c : cases) {
        Line line(c.text, 20);
        int got = c.right ? word_right(line.state(), c.pos) : word_left(line.state(), c.pos);
        EXPECT_EQ(got, c.want) << c.text << (c.right ? " right from " : " left from ") << c.pos;
    }
}

TEST_F(EditingLine, ClampMovesPastTheEndAndOffSecondBytes) {
    struct Case {
        std::string text;
        int cursor;
        int want;
    };
    // An offset beyond the text becomes its length, and one on a second byte goes back to the lead
    // byte. In two KANJI_A, 3 becomes 2 but 2 stays, although the byte before it could be a lead
    // byte by its value.
    const std::vector<Case> cases = {
        {"abc", 7, 3}, {"a" HIRA_A, 2, 1}, {"a" HIRA_A, 3, 3}, {KANJI_A KANJI_A, 3, 2}, {KANJI_A KANJI_A, 2, 2},
    };
    for (const Case& c : cases) {
        Line line(c.text, 10);
        EXPECT_EQ(clamp_cursor(c.cursor, static_cast<int>(c.text.size()), line.data()), c.want)
            << c.text << " @" << c.cursor;
    }
}

}  // namespace
