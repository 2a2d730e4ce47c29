// The template, number and selection editors driven by keys, and the two
// displays of switching a selection field into and out of typing.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "tests/unit/test_form.h"
#include "editing/field_drawing.h"
#include "editing/field_editors.h"
#include "editing/key_map.h"
#include "editing/line_editing.h"
#include "model/field_kinds.h"
#include "platform/streams.h"
#include "script/setting_rules.h"
#include "tests/unit/default_keys.h"
#include "tests/unit/scripted_events.h"
#include "terminal/terminal_strings.h"

namespace {

// These are macros, not constants, because the cases join them to neighbouring string literals.
// Keeping each in a literal of its own also ends its hex escapes before the next character, so "a"
// HIRA_A is three bytes.
#define HIRA_A "\x82\xa0"  // "あ"
#define K_HOME "\x1e"         // bound by the fixture
#define K_END "\x1f"          // bound by the fixture


// SetUp copies these into the terminal string table, so the tests work with known sequences for
// showing and hiding the cursor.
const char* const CURSOR_ON = "\x1b[>5l";
const char* const CURSOR_OFF = "\x1b[>5h";

// Base of the editor tests. A test queues events with feed or feed_paste, calls run, then reads
// the value it passed in and the cells and cursor left on the screen. The screen lasts for the
// whole test, so text drawn before a call is still there afterwards.
class EditingFields : public ::testing::Test {
protected:
    // The reset has to come before the two copies, which replace entries in the table it resets.
    void SetUp() override {
        reset_terminal_strings();
        std::strcpy(term_strings[TS_CURSOR_ON], CURSOR_ON);
        std::strcpy(term_strings[TS_CURSOR_OFF], CURSOR_OFF);
        // Home and End have no default key.
        form().keys.default_map.keys[CMD_START] = 0x1E;
        form().keys.default_map.keys[CMD_END] = 0x1F;
    }
    // The string table is shared by the whole program, so it is reset here to keep this fixture's
    // cursor strings out of later tests.
    void TearDown() override {
        reset_terminal_strings();
    }
    // Replaces the whole source, so events left unread are dropped. With an empty string the input
    // has already ended: the editor draws, then returns CMD_QUIT.
    void feed(const std::string& keys) { events_ = ScriptedEvents(keys); }
    // A paste, then the keys.
    void feed_paste(const std::string& pasted, const std::string& keys) {
        // Starting from an empty source puts the paste first; the keys are added behind it as
        // ordinary typing and leave the editor once the paste has been dealt with.
        events_ = ScriptedEvents();
        events_.paste(pasted).add(keys);
    }
    // Runs the editor on the keys fed.
    int run(FieldEditor&& editor, const LoopHooks& hooks = {}) {
        // The editor may be a temporary made in the call, since it lives until the full expression
        // ends. Value and cursor belong to the test and are changed in place, so they can be
        // checked after the return.
        return run_editor(editor, form().keys, events_, screen_, hooks);
    }
    // Columns `from` (1-based) to from + n - 1 of a row: its text, its attributes.
    std::string shown(int row, int from, int n) const { return screen_.row_text(row).substr(from - 1, n); }
    // One letter stands for one cell: r is reverse, u is underline and a blank is plain.
    std::string looks(int row, int from, int n) const { return screen_.row_attributes(row).substr(from - 1, n); }
    std::pair<int, int> cursor_at() const { return {screen_.cursor_row(), screen_.cursor_column()}; }
    ScriptedEvents events_;
    // The fields tested here start at column 10 or before and are at most 10 wide, so they lie
    // inside the 80 columns and no cut marks appear.
    Screen screen_{24, 80};
    void screen() {}
};

// What row 3 from column 10 looked like at each draw, seen just before the
// next one: its attributes and whether the cursor showed.
struct Looks {
    Screen* screen;
    std::vector<std::string> seen;
    // Static because the hook is a plain function pointer with a context. Offset 9 is column 10,
    // and the four cells are the full width of the number fields that use this. A sample such as
    // "rrrr-" means four reversed cells with the cursor hidden.
    static void note(void* context) {
        Looks* l = static_cast<Looks*>(context);
        l->seen.push_back(l->screen->row_attributes(3).substr(9, 4) + (l->screen->cursor_shown() ? "+" : "-"));
    }
    // The hooks keep a pointer to this object, so it must outlive the run they are passed to.
    LoopHooks hooks() {
        LoopHooks h;
        h.after_key = note;
        h.context = this;
        return h;
    }
};

// ---- template fields

struct TemplateCase {
    const char* name;
    // A blank marks a free position; other characters are fixed and stay in the value at the same
    // offset.
    std::string tmpl;
    std::string value;
    std::string set;
    uint16_t flags;
    // Offset from 0 into the value. It may lie on a fixed position or past the width, and the
    // editor then moves it to a free one.
    int cursor;
    std::string keys;
    std::string want_value;
    int want_cursor;
    int want_code;
};

// Each table row becomes a test of its own with a new fixture, so no screen or key state carries
// over between rows.
class EditingTemplate : public EditingFields, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(EditingTemplate, ValueCursorAndCode) {
    const TemplateCase& c = GetParam();
    int width = static_cast<int>(c.tmpl.size());
    // Copying the string's range leaves out its terminator, so one is added for the editor, which
    // works on a C string.
    std::vector<char> value(c.value.begin(), c.value.end());
    value.push_back('\0');
    int16_t cursor = static_cast<int16_t>(c.cursor);
    feed(c.keys);
    // The editor takes the column before the row, here column 10 and row 3, while cursor_at gives
    // the row first.
    int code = run(TemplateEditor(value.data(), width, 10, 3, cursor, c.tmpl.c_str(), c.set.c_str(),
                             static_cast<uint16_t>(KIND_TEMPLATE | c.flags)));
    screen();
    EXPECT_EQ(std::string(value.data()), c.want_value);
    EXPECT_EQ(cursor, c.want_cursor);
    EXPECT_EQ(code, c.want_code);
}

// Free positions 0, 1, 3, 4, 5.
const std::string DATE = "  -   ";
const std::string DIGITS = " 0123456789";

// Each row ends with a key that leaves the editor or with the end of input, which gives CMD_QUIT.
// In "123456" the 1 and 2 fill offsets 0 and 1, the dash at 2 is skipped, and 3, 4 and 5 fill the
// rest; the cursor stays at 5, so the 6 replaces the 5 and leaves "12-346". In the double-byte row
// the second byte is the digit 1, a set member, yet it is not stored because the character goes as
// a whole.
const TemplateCase TEMPLATE_CASES[] = {
    {"MemberStoredAndCursorJumpsOverFixed", DATE, "  -   ", DIGITS, 0, 1, "7" K_RUN, " 7-   ", 3, CMD_RUN},
    {"MemberAtLastFreePositionKeepsCursor", DATE, "  -   ", DIGITS, 0, 5, "7" K_RUN, "  -  7", 5, CMD_RUN},
    {"TypingFillsEveryFreePosition", DATE, "  -   ", DIGITS, 0, 0, "123456" K_RUN, "12-346", 5, CMD_RUN},
    {"NonMemberIsIgnored", DATE, "  -   ", DIGITS, 0, 0, "x" K_RUN, "  -   ", 0, CMD_RUN},
    {"WordRightToNextGroup", DATE, "  -   ", DIGITS, 0, 0, K_WRIGHT K_RUN, "  -   ", 3, CMD_RUN},
    {"WordRightInLastGroupGoesToItsEnd", DATE, "  -   ", DIGITS, 0, 3, K_WRIGHT K_RUN, "  -   ", 5, CMD_RUN},
    {"WordLeftToStartOfGroup", DATE, "  -   ", DIGITS, 0, 4, K_WLEFT K_RUN, "  -   ", 3, CMD_RUN},
    {"WordLeftToPreviousGroup", DATE, "  -   ", DIGITS, 0, 3, K_WLEFT K_RUN, "  -   ", 0, CMD_RUN},
    {"WordLeftAtZeroStays", DATE, "  -   ", DIGITS, 0, 0, K_WLEFT K_RUN, "  -   ", 0, CMD_RUN},
    {"LeftSkipsFixed", DATE, "  -   ", DIGITS, 0, 3, K_LEFT K_RUN, "  -   ", 1, CMD_RUN},
    {"BackspaceMovesLeftWithoutErasing", DATE, "12-345", DIGITS, 0, 3, K_BS K_RUN, "12-345", 1, CMD_RUN},
    {"LeftAtZeroStays", DATE, "  -   ", DIGITS, 0, 0, K_LEFT K_RUN, "  -   ", 0, CMD_RUN},
    {"RightSkipsFixed", DATE, "  -   ", DIGITS, 0, 1, K_RIGHT K_RUN, "  -   ", 3, CMD_RUN},
    {"RightAtLastFreeStays", DATE, "  -   ", DIGITS, 0, 5, K_RIGHT K_RUN, "  -   ", 5, CMD_RUN},
    {"EntryOnFixedMovesRight", DATE, "  -   ", DIGITS, 0, 2, K_RUN, "  -   ", 3, CMD_RUN},
    {"EntryBeyondWidthStartsAtLast", DATE, "  -   ", DIGITS, 0, 9, K_RUN, "  -   ", 5, CMD_RUN},
    {"EntryOnTrailingFixedMovesLeft", "  --", "  --", DIGITS, 0, 3, K_RUN, "  --", 1, CMD_RUN},
    {"UpperFlagFoldsTypedLetters", "   ", "   ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", FLAG_UPPER, 0, "aB" K_RUN, "AB ", 2,
     CMD_RUN},
    {"LowerFlagFoldsTypedLetters", "   ", "   ", "abcdefghijklmnopqrstuvwxyz", FLAG_LOWER, 0, "Qr" K_RUN, "qr ", 2,
     CMD_RUN},
    {"UnfoldedLetterOutsideSetIsIgnored", "   ", "   ", "abc", 0, 0, "A" K_RUN, "   ", 0, CMD_RUN},
    {"DoubleByteCharIsDroppedWhole", DATE, "  -   ", DIGITS, 0, 0, "\x82\x31" K_RUN, "  -   ", 0, CMD_RUN},
    {"HomeGoesToTheFirstFreePosition", DATE, "  -   ", DIGITS, 0, 4, K_HOME K_RUN, "  -   ", 0, CMD_RUN},
    {"EndGoesToTheLastFreePosition", DATE, "  -   ", DIGITS, 0, 1, K_END "9" K_RUN, "  -  9", 5, CMD_RUN},
    {"HomeAndEndSkipFixedEnds", "  -X-  --", "  -X-  --", DIGITS, 0, 5, K_END "1" K_HOME "2" K_RUN, "2 -X- 1--",
     1, CMD_RUN},
    {"ResetDefaultReturns", DATE, "  -   ", DIGITS, 0, 0, K_DEFAULT, "  -   ", 0, CMD_RESET_DEFAULT},
    {"OtherFieldCommandsAreIgnored", DATE, "  -   ", DIGITS, 0, 0, K_CLEAR K_SWAP K_PASTE K_NEXT, "  -   ", 0,
     CMD_NEXT_FIELD},
    {"EndOfInputQuits", DATE, "  -   ", DIGITS, 0, 0, "1", "1 -   ", 1, CMD_QUIT},
};

// The row's name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EditingTemplateKeys, EditingTemplate, ::testing::ValuesIn(TEMPLATE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// With no keys fed, the run shows just the entry drawing. Cursor offset 3 in a field at column 10
// puts the screen cursor at column 13.
TEST_F(EditingFields, TemplatePassWritesTheValueAndPlacesTheCursor) {
    char value[] = "12-345";
    int16_t cursor = 3;
    feed("");
    run(TemplateEditor(value, 6, 10, 3, cursor, DATE.c_str(), DIGITS.c_str(), KIND_TEMPLATE));
    EXPECT_EQ(shown(3, 10, 6), "12-345");
    EXPECT_EQ(cursor_at(), std::make_pair(3, 13));
    EXPECT_TRUE(screen_.cursor_shown());
}

// ---- number fields

struct NumberCase {
    const char* name;
    std::string value;
    int width;
    uint16_t flags;
    // Bytes dropped before they are looked up as commands, so even a bound key can be switched off
    // for a field.
    std::string ignore;
    std::string keys;
    std::string want_value;
    int want_code;
};

class EditingNumber : public EditingFields, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(EditingNumber, ValueAndCode) {
    const NumberCase& c = GetParam();
    // One byte more than the width, all zero, so the copy below needs no terminator of its own.
    // The starting value must not be longer than the width.
    std::vector<char> value(static_cast<std::size_t>(c.width) + 1, '\0');
    std::memcpy(value.data(), c.value.data(), c.value.size());
    feed(c.keys);
    int code = run(NumberEditor(value.data(), c.width, 10, 3, static_cast<uint16_t>(KIND_NUMBER | c.flags),
                           c.ignore.c_str()));
    screen();
    EXPECT_EQ(std::string(value.data()), c.want_value);
    EXPECT_EQ(code, c.want_code);
}

// "7--+" with the clear flag goes from 12 to 7, then -7, then 7 because the same sign again
// removes it, then +7. Backspace also ends the clear flag, so 12 becomes 1 and the 3 is added to
// make 13. One backspace on "1.5" leaves "1.", where a point is still refused; after two the point
// is gone and can be typed again. A full field refuses a new sign but still gives up the one it
// has.
const NumberCase NUMBER_CASES[] = {
    {"ClearFlagFirstDigitReplaces", "12", 4, FLAG_CLEAR, "", "7" K_NEXT, "7", CMD_NEXT_FIELD},
    {"MinusInserted", "12", 4, FLAG_CLEAR, "", "7-" K_NEXT, "-7", CMD_NEXT_FIELD},
    {"SameSignRemoved", "12", 4, FLAG_CLEAR, "", "7--" K_NEXT, "7", CMD_NEXT_FIELD},
    {"PlusAfterRemovedMinus", "12", 4, FLAG_CLEAR, "", "7--+" K_NEXT, "+7", CMD_NEXT_FIELD},
    {"OtherSignReplaced", "-5", 4, 0, "", "+" K_NEXT, "+5", CMD_NEXT_FIELD},
    {"ClearFlagSignReplacesToo", "12", 4, FLAG_CLEAR, "", "-" K_NEXT, "-", CMD_NEXT_FIELD},
    {"WithoutClearFlagDigitsAppend", "12", 4, 0, "", "34" K_NEXT, "1234", CMD_NEXT_FIELD},
    {"SecondPointRefused", "1.5", 4, 0, "", "." K_NEXT, "1.5", CMD_NEXT_FIELD},
    {"BackspaceThenPointStillRefused", "1.5", 4, 0, "", K_BS "." K_NEXT, "1.", CMD_NEXT_FIELD},
    {"PointAfterItsRemoval", "1.5", 4, 0, "", K_BS K_BS "." K_NEXT, "1.", CMD_NEXT_FIELD},
    {"FullFieldDropsDigits", "123", 3, 0, "", "4" K_NEXT, "123", CMD_NEXT_FIELD},
    {"FullFieldRefusesSign", "123", 3, 0, "", "-" K_NEXT, "123", CMD_NEXT_FIELD},
    {"FullFieldRemovesSignItHas", "-12", 3, 0, "", "-" K_NEXT, "12", CMD_NEXT_FIELD},
    {"BackspaceRemovesLastByte", "123", 3, 0, "", K_BS K_NEXT, "12", CMD_NEXT_FIELD},
    {"DeleteRemovesLastByte", "123", 3, 0, "", K_DEL K_NEXT, "12", CMD_NEXT_FIELD},
    {"BackspaceOnEmptyDoesNothing", "", 3, 0, "", K_BS K_NEXT, "", CMD_NEXT_FIELD},
    {"BackspaceEndsTheClearFlag", "12", 4, FLAG_CLEAR, "", K_BS "3" K_NEXT, "13", CMD_NEXT_FIELD},
    {"IgnoreSetMembersDropped", "12", 4, 0, "5-", "5-6" K_NEXT, "126", CMD_NEXT_FIELD},
    {"IgnoreSetWinsOverCommands", "12", 4, 0, "\x18", K_NEXT "3" K_RUN, "123", CMD_RUN},
    {"LettersMovementAndLeadBytesIgnored", "12", 6, 0, "", "a" K_LEFT K_WRIGHT K_UNDEL "\x82" K_NEXT, "12",
     CMD_NEXT_FIELD},
    {"ClearReturns", "12", 4, 0, "", K_CLEAR, "12", CMD_CLEAR_FIELD},
    {"ResetDefaultReturns", "12", 4, 0, "", K_DEFAULT, "12", CMD_RESET_DEFAULT},
    {"SwapSavedReturns", "12", 4, 0, "", K_SWAP, "12", CMD_SWAP_SAVED},
    {"TypingSwitchIgnored", "12", 4, 0, "", K_TYPING K_RUN, "12", CMD_RUN},
    {"HomeAndEndIgnored", "12", 4, 0, "", K_HOME "3" K_END "4" K_RUN, "1234", CMD_RUN},
    {"EndOfInputQuits", "12", 4, 0, "", "3", "123", CMD_QUIT},
};

INSTANTIATE_TEST_SUITE_P(EditingNumberKeys, EditingNumber, ::testing::ValuesIn(NUMBER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A resize keeps a number's clear flag as it was: the digit typed before
// replaced the default, the one after is added; the repaint (drawn plain,
// the cursor shown) is followed by the highlight and the hidden cursor.
TEST_F(EditingFields, NumberKeepsItsStateOverAResize) {
    // Four columns and the terminator.
    char value[5] = "12";
    feed("7");
    // The resize is queued between the two digits. If it set the clear flag again, the 8 would
    // replace the 7 and the value would end as "8", not "78".
    events_.resize().add("8" K_NEXT);
    Looks l{&screen_, {}};
    LoopHooks hooks = l.hooks();
    // Both hooks share one context, so this casts to the same Looks. It leaves plain blanks and a
    // visible cursor, so the last sample can read "rrrr-" only if the editor has drawn itself
    // again after the repaint.
    hooks.repaint = [](void* context) {
        Screen& s = *static_cast<Looks*>(context)->screen;
        s.send(TS_FIELD);
        s.move(3, 10);
        s.text("    ");
        s.send(TS_CURSOR_ON);
    };
    EXPECT_EQ(run(NumberEditor(value, 4, 10, 3, KIND_NUMBER | FLAG_CLEAR, ""), hooks), CMD_NEXT_FIELD);
    EXPECT_STREQ(value, "78");
    // Stops the test here if no draw was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(l.seen.empty());
    EXPECT_EQ(l.seen.back(), "rrrr-");
}

// The last sample is taken before the editor handles its leaving, so it still shows the highlight.
// The checks on the screen after it see the plain redraw, with the number set against the right
// edge.
TEST_F(EditingFields, NumberIsHighlightedWithHiddenCursorAndRedrawnPlainWhenLeft) {
    char value[5] = "42";
    feed("7" K_NEXT);
    Looks l{&screen_, {}};
    EXPECT_EQ(run(NumberEditor(value, 4, 10, 3, KIND_NUMBER, ""), l.hooks()), CMD_NEXT_FIELD);
    EXPECT_EQ(l.seen.back(), "rrrr-");
    EXPECT_EQ(shown(3, 10, 4), " 427");
    EXPECT_EQ(looks(3, 10, 4), "    ");
    EXPECT_TRUE(screen_.cursor_shown());
}

// A field command hands control back with the value unchanged and without the plain redraw that
// moving to the next field brings, so the cursor is still hidden on return.
TEST_F(EditingFields, NumberWithUnderlineReturnsFieldCommandsStillHighlighted) {
    char value[5] = "42";
    feed(K_CLEAR);
    EXPECT_EQ(run(NumberEditor(value, 4, 10, 3, KIND_NUMBER | FLAG_UNDERLINE, "")), CMD_CLEAR_FIELD);
    EXPECT_EQ(shown(3, 10, 4), "  42");
    EXPECT_EQ(looks(3, 10, 4), "uuuu");
    EXPECT_FALSE(screen_.cursor_shown());
}

// ---- selection fields

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A choice ring: along prev from the head, label 1, value 1, label 2, ...
class Choices {
public:
    // Builds the texts first, then one node for each, and links them last, so the pointers are
    // taken when nothing more will be added. Three pairs give seven nodes: the head with its empty
    // text, then label and value in turn.
    explicit Choices(const Pairs& pairs) {
        texts_.emplace_back("");
        nodes_.push_back(StringNode{nullptr, nullptr, nullptr});
        for (const auto& [label, value] : pairs) {
            texts_.push_back(label);
            texts_.push_back(value);
        }
        for (std::size_t i = 1; i < texts_.size(); ++i) nodes_.push_back(StringNode{nullptr, nullptr, nullptr});
        std::size_t n = nodes_.size();
        for (std::size_t i = 0; i < n; ++i) {
            nodes_[i].text = texts_[i].data();
            // Going along prev raises the index and wraps to the head; next runs the other way.
            // With two pairs there are five nodes, so node 4 has the head as its prev and the head
            // has node 4 as its next.
            nodes_[i].prev = &nodes_[(i + 1) % n];
            nodes_[i].next = &nodes_[(i + n - 1) % n];
        }
        // Counts choices, not nodes: three for a ring of seven.
        limit_ = static_cast<int>(pairs.size());
    }
    // The head holds no choice, so the first label is one step along prev from it. With no pairs
    // this would be the head itself.
    StringNode* first_label() { return nodes_[0].prev; }
    int limit() const { return limit_; }

private:
    // Owns the characters that the nodes' text pointers refer to, so it has to live as long as the
    // ring is used.
    std::deque<std::string> texts_;
    std::deque<StringNode> nodes_;
    int limit_;
};

struct SelectCase {
    const char* name;
    // Index of the current choice, counted from 0. The editor updates it in place, and a start
    // past the last choice is brought back to the last.
    int count;
    std::string keys;
    int want_count;
    int want_code;
};

class EditingSelection : public EditingFields, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(EditingSelection, CurrentChoiceAndCode) {
    const SelectCase& c = GetParam();
    // Two labels share the initial n, so the search can be seen to move on from a match and to
    // wrap around.
    Choices choices({{"Yes", "y"}, {"No", "n"}, {"Never", "never"}});
    int16_t count = static_cast<int16_t>(c.count);
    feed(c.keys);
    int code = run(SelectionEditor(choices.first_label(), choices.limit(), 10, 3, count, TS_REVERSE));
    screen();
    EXPECT_EQ(count, c.want_count);
    EXPECT_EQ(code, c.want_code);
}

// Starting on Yes, "nnn" goes to No, to Never, then past Yes back to No, index 1. An initial whose
// one match is already current changes nothing. A double-byte key is not dropped as a whole here:
// its second byte 0x6e is the letter n and selects No.
const SelectCase SELECT_CASES[] = {
    {"InitialSelectsNextMatch", 0, "n" K_RUN, 1, CMD_RUN},
    {"SameInitialAgainSelectsTheOneAfter", 0, "nn" K_RUN, 2, CMD_RUN},
    {"InitialSearchWrapsAround", 0, "nnn" K_RUN, 1, CMD_RUN},
    {"UpperCaseInitialMatches", 0, "N" K_RUN, 1, CMD_RUN},
    {"InitialWithoutMatchChangesNothing", 1, "z" K_RUN, 1, CMD_RUN},
    {"InitialOfTheCurrentOnlyMatchStays", 1, "y" "y" K_RUN, 0, CMD_RUN},
    {"RightWrapsFromLastToFirst", 2, K_RIGHT K_RUN, 0, CMD_RUN},
    {"LeftWrapsFromFirstToLast", 0, K_LEFT K_RUN, 2, CMD_RUN},
    {"WordLeftGoesToFirst", 2, K_WLEFT K_RUN, 0, CMD_RUN},
    {"WordRightGoesToLast", 0, K_WRIGHT K_RUN, 2, CMD_RUN},
    {"HomeGoesToFirst", 1, K_HOME K_RUN, 0, CMD_RUN},
    {"EndGoesToLast", 1, K_END K_RUN, 2, CMD_RUN},
    {"CountBeyondLimitStartsAtLast", 5, K_RUN, 2, CMD_RUN},
    {"SecondByteOfDoubleByteKeyActsAsInitial", 0, "\x82\x6e" K_RUN, 1, CMD_RUN},
    {"TypingSwitchReturns", 0, K_TYPING, 0, CMD_TOGGLE_TYPING},
    {"FieldCommandsAreIgnored", 0, K_CLEAR K_DEFAULT K_BS K_NEXT, 0, CMD_NEXT_FIELD},
    {"EndOfInputQuits", 0, K_RIGHT, 1, CMD_QUIT},
};

INSTANTIATE_TEST_SUITE_P(EditingSelectionKeys, EditingSelection, ::testing::ValuesIn(SELECT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Labels are written side by side with no gap, so "ABC" takes columns 10 to 12 and the current
// "DE" starts at 13, where the cursor must stand.
TEST_F(EditingFields, SelectionCursorStandsOnTheCurrentLabel) {
    Choices choices({{"ABC", "a"}, {"DE", "d"}});
    int16_t count = 1;
    feed("");
    run(SelectionEditor(choices.first_label(), choices.limit(), 10, 2, count, TS_UNDERLINE));
    EXPECT_EQ(shown(2, 10, 5), "ABCDE");
    EXPECT_EQ(looks(2, 10, 5), "   uu");
    EXPECT_EQ(cursor_at(), std::make_pair(2, 13));
}

// Writing both labels takes the cursor to the right, so it has to be back at the field's first
// column once the drawing is done.
TEST_F(EditingFields, SelectionFirstChoiceCurrentNeedsNoCursorMove) {
    Choices choices({{"ABC", "a"}, {"DE", "d"}});
    int16_t count = 0;
    feed("");
    run(SelectionEditor(choices.first_label(), choices.limit(), 10, 2, count, TS_REVERSE));
    EXPECT_EQ(looks(2, 10, 5), "rrr  ");
    EXPECT_EQ(cursor_at(), std::make_pair(2, 10));
}

// An empty label takes no columns, so the second one starts at the field's own column and is the
// only text highlighted.
TEST_F(EditingFields, SelectionEmptyLabelMovesTheCursorNowhere) {
    Choices choices(Pairs{{"", "none"}, {"DE", "d"}});
    int16_t count = 1;
    feed("");
    run(SelectionEditor(choices.first_label(), choices.limit(), 10, 2, count, TS_REVERSE));
    EXPECT_EQ(shown(2, 10, 2), "DE");
    EXPECT_EQ(looks(2, 10, 2), "rr");
    EXPECT_EQ(cursor_at(), std::make_pair(2, 10));
}

// Each choice takes two nodes, so label number i is 2 * i steps along prev from the first label,
// and the node after it is its value.
TEST_F(EditingFields, ChoiceLabelWalksTwoNodesAlongPrev) {
    Choices choices({{"Yes", "y"}, {"No", "n"}, {"Never", "never"}});
    EXPECT_STREQ(choice_label(choices.first_label(), 0)->text, "Yes");
    EXPECT_STREQ(choice_label(choices.first_label(), 2)->text, "Never");
    EXPECT_STREQ(choice_label(choices.first_label(), 1)->prev->text, "n");
}

// The labels take 3 + 2 = 5 columns, so just those are blanked and the "!" in column 15 stays. The
// value of choice 1, "no-value", replaces the old text and is cut to the 5 bytes that fit.
TEST_F(EditingFields, EnterTypingBlanksTheLabelsAndTakesTheChoicesValue) {
    Choices choices({{"Yes", "yes-value"}, {"No", "no-value"}});
    char value[6] = "old";
    feed("");
    screen_.move(3, 10);
    screen_.text("YesNo!");
    enter_typing(screen_, choices.first_label(), choices.limit(), 1, 10, 3, value, 5);
    EXPECT_EQ(shown(3, 10, 6), "     !");
    EXPECT_STREQ(value, "no-va");
}

// The choice's value is three bytes for a width of two. A plain cut would keep the lead byte
// alone, so the copy stops after the "a".
TEST_F(EditingFields, EnterTypingNeverSplitsADoubleByteChar) {
    Choices choices(Pairs{{"A", "a" HIRA_A}});
    char value[3] = "";
    feed("");
    enter_typing(screen_, choices.first_label(), choices.limit(), 0, 1, 1, value, 2);
    screen();
    EXPECT_STREQ(value, "a");
}

// The width comes first, then the column and the row. Four blanks from column 5 end at column 8,
// so the "e" in column 9 remains.
TEST_F(EditingFields, BlankFieldWritesWidthBlanks) {
    feed("");
    screen_.move(6, 5);
    screen_.text("abcde");
    blank_field(screen_, 4, 5, 6);
    EXPECT_EQ(shown(6, 5, 5), "    e");
}

// ---- pasted text

// A paste is typed: each editor keeps what it takes as typed text and drops
// the rest, nothing of it goes through the key maps (here q runs the form),
// and only the key after it leaves the field.
class EditingFieldsPaste : public EditingFields {
protected:
    // The base fixture goes first so the terminal strings and the Home and End keys are set up as
    // in the other tests. If a pasted q reached the key map, the run would end early with another
    // code.
    void SetUp() override {
        EditingFields::SetUp();
        form().keys.default_map.keys[CMD_RUN_EXIT] = 'q';
    }
};

TEST_F(EditingFieldsPaste, NumberKeepsWhatItTakes) {
    struct Case {
        std::string value;
        int width;
        uint16_t flags;
        std::string pasted;
        std::string want;
    };
    // The first row starts from 42: the 1 replaces it, the comma and the q are refused, and
    // "1234.5" remains. In the third row only three digits fit in the width.
    const std::vector<Case> cases = {
        {"42", 8, FLAG_CLEAR, "1,234.5q", "1234.5"},  // the clear flag empties it first
        {"42", 8, 0, " 7 8\t", "4278"},
        {"", 3, 0, "12345", "123"},
        {"", 6, 0, "-1.2.3", "-1.23"},  // a second point and the letters are refused as typed
    };
    for (const Case& c : cases) {
        std::vector<char> value(static_cast<std::size_t>(c.width) + 1, '\0');
        std::memcpy(value.data(), c.value.data(), c.value.size());
        feed_paste(c.pasted, K_NEXT);
        EXPECT_EQ(run(NumberEditor(value.data(), c.width, 10, 3, static_cast<uint16_t>(KIND_NUMBER | c.flags), "")),
                  CMD_NEXT_FIELD)
            << c.pasted;
        screen();
        EXPECT_EQ(std::string(value.data()), c.want) << c.pasted;
    }
}

// The digits 2 and 0 fill offsets 0 and 1, 2 and 4 go to 3 and 4, and 1 goes to 5; the dash and
// the q are not in the set. Typing past the last free position replaces what is there, but a paste
// leaves such bytes out, so the 9 does not overwrite the 1.
TEST_F(EditingFieldsPaste, TemplateStoresSetMembersAtItsFreePositions) {
    char value[] = "  -   ";
    int16_t cursor = 0;
    feed_paste("2024-1q9", K_NEXT);
    EXPECT_EQ(run(TemplateEditor(value, 6, 10, 3, cursor, DATE.c_str(), DIGITS.c_str(), KIND_TEMPLATE)),
              CMD_NEXT_FIELD);
    screen();
    EXPECT_STREQ(value, "20-241");  // the 9 after the last free position is left out
    EXPECT_EQ(cursor, 5);
}

// What the message row is asked to do, in order.
struct RecordedRow final : MessageRow {
    // Holds copies of the texts, so they can be compared after the run. Nothing is drawn, and the
    // order shows that a message was put up before it was taken down.
    std::vector<std::string> calls;
    void show(Screen&, const char* text) override { calls.push_back(std::string("show ") + text); }
    void restore(Screen&) override { calls.push_back("restore"); }
};

// What a number or template field cannot take of a paste rings the bell
// and is counted on the message row until the next key; what the field
// refuses as it refuses typing (a second point, a letter) is not counted.
TEST_F(EditingFieldsPaste, WhatDoesNotFitIsSaidOnTheMessageRow) {
    const std::string SAID = "show the paste does not fit in the field; bytes left out: ";
    struct Case {
        // Chooses the editor. A template row needs a value and a width of six, the length of DATE.
        bool number;  // else the date template
        std::string value;
        int width;
        std::string pasted;
        std::string want;
        std::vector<std::string> calls;
    };
    // In "+.5" the sign takes the last room in front of 12, so the point and the 5 are the two
    // bytes left out. In "2024-1q9" just the 9 is counted, because the dash and the q are refused
    // for what they are and not for lack of room.
    const std::vector<Case> cases = {
        {true, "", 3, "12345", "123", {SAID + "2", "restore"}},
        {true, "12", 3, "+.5", "+12", {SAID + "2", "restore"}},  // the sign goes in front, the point finds no room
        {true, "", 6, "-1.2.3", "-1.23", {}},
        {false, "  -   ", 6, "2024-1q9", "20-241", {SAID + "1", "restore"}},
        {false, "  -   ", 6, "1234", "12-34 ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        std::vector<char> value(static_cast<std::size_t>(c.width) + 1, '\0');
        std::memcpy(value.data(), c.value.data(), c.value.size());
        int16_t cursor = 0;
        RecordedRow row;
        // Two keys follow the paste: the first must take the message down, and the second shows
        // that restore is not called again. Moving right does not change the value in either
        // editor.
        feed_paste(c.pasted, K_RIGHT K_NEXT);
        if (c.number) {
            run(NumberEditor(value.data(), c.width, 10, 3, KIND_NUMBER, "", &row));
        } else {
            run(TemplateEditor(value.data(), c.width, 10, 3, cursor, DATE.c_str(), DIGITS.c_str(), KIND_TEMPLATE, &row));
        }
        EXPECT_EQ(std::string(value.data()), c.want);
        EXPECT_EQ(row.calls, c.calls);
    }
}

// Typed as keys, the N would move from Yes to No, so a count still at 0 shows that the paste was
// not searched as initials.
TEST_F(EditingFieldsPaste, SelectionIgnoresIt) {
    Choices choices({{"Yes", "y"}, {"No", "n"}, {"Never", "never"}});
    int16_t count = 0;
    feed_paste("No", K_NEXT);
    EXPECT_EQ(run(SelectionEditor(choices.first_label(), choices.limit(), 10, 3, count, TS_REVERSE)),
              CMD_NEXT_FIELD);
    screen();
    EXPECT_EQ(count, 0);
}

// Here q is bound to a command, so the result shows that the pasted byte was not taken as a key.
// The source being used up shows that the wait went on to the key after the paste and left nothing
// unread.
TEST_F(EditingFieldsPaste, WaitingForACommandSwallowsIt) {
    feed_paste("q\r" HIRA_A, K_NEXT);
    EXPECT_EQ(run(CommandWait()), CMD_NEXT_FIELD);
    screen();
    EXPECT_TRUE(events_.used_up());
}

}  // namespace
