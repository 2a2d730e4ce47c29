// The text field editor driven by keys: values, cursors, the edited flag,
// the returned codes and the exact screen bytes of its redraws.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "tests/unit/test_form.h"
#include "editing/key_map.h"
#include "editing/line_editing.h"
#include "editing/message_row.h"
#include "editing/text_editor.h"
#include "platform/streams.h"
#include "script/setting_rules.h"
#include "tests/unit/default_keys.h"
#include "tests/unit/scripted_events.h"
#include "terminal/terminal_strings.h"

namespace {

#define HIRA_A "\x82\xa0"  // "あ"

#define K_DEL_END "\x1c"    // bound by the fixture
#define K_DEL_START "\x1d"  // bound by the fixture
#define K_UNBOUND "\x14"

#define SHOW "\x1b[>5l"
#define HIDE "\x1b[>5h"
const char* const CURSOR_ON = SHOW;
const char* const CURSOR_OFF = HIDE;

class EditingText : public ::testing::Test {
protected:
    void SetUp() override {
        reset_terminal_strings();
        form().keys.default_map.keys[CMD_DELETE_TO_END] = 0x1C;
        form().keys.default_map.keys[CMD_DELETE_TO_START] = 0x1D;
        std::strcpy(term_strings[TS_CURSOR_ON], CURSOR_ON);
        std::strcpy(term_strings[TS_CURSOR_OFF], CURSOR_OFF);
    }
    void TearDown() override {
        reset_terminal_strings();
    }
};

// A field's value buffer of exactly width + 1 bytes, so that the address
// sanitizer catches a write past the field.
struct Buffer {
    std::vector<char> bytes;
    Buffer(const std::string& value, int width) : bytes(static_cast<std::size_t>(width) + 1, '\0') {
        std::memcpy(bytes.data(), value.data(), value.size());
    }
    std::string text() const { return bytes.data(); }
};

// The bytes of each flush, in order: the field entered, then one an event.
struct EditRun {
    int code;
    std::vector<std::string> flushes;
    std::string row;  // the field's row as it shows at the end
    int cursor_column;
};

struct FlushLog {
    Screen* screen;
    std::vector<std::string> flushes;
    bool started = false;
    static void note(void* context) {
        FlushLog* log = static_cast<FlushLog*>(context);
        if (log->started) log->flushes.push_back(log->screen->take_written());
        log->started = true;
    }
};

EditRun edit(Buffer& buf, int width, int16_t& cursor, int16_t& edited, ScriptedEvents& events, int column = 10,
             int row = 3, ByteRing* deleted = nullptr) {
    Screen screen(24, 80);
    screen.clear(false, 0);
    screen.flush();
    screen.take_written();
    FlushLog log{&screen, {}};
    LoopHooks hooks;
    hooks.after_key = FlushLog::note;
    hooks.context = &log;
    TextEditor editor(buf.bytes.data(), width, column, row, cursor, edited, nullptr, deleted);
    int code = run_editor(editor, form().keys, events, screen, hooks);
    log.flushes.push_back(screen.take_written());
    return {code, log.flushes, screen.row_text(row), screen.cursor_column()};
}

EditRun edit(Buffer& buf, int width, int16_t& cursor, int16_t& edited, const std::string& keys, int column = 10,
             int row = 3, ByteRing* deleted = nullptr) {
    // When the keys run out the editor returns CMD_QUIT, so a string without a leaving key still
    // ends the run.
    ScriptedEvents events(keys);
    return edit(buf, width, cursor, edited, events, column, row, deleted);
}

struct TextCase {
    const char* name;
    std::string value;
    int width;
    // The stored cursor may lie outside the text. The first movement clamps it: 7 in "abc" becomes
    // 3, and the step left then gives 2. A cursor at or past the width is put on the last column
    // without waiting for that, so 12 in width 10 comes back as 9 though K_CLEAR moves nothing.
    int cursor;
    // K_CLEAR ends many of these strings because it returns with the edited flag as it stands.
    // K_NEXT, K_PREV, K_RUN, K_QUIT and running out of input return it as 0, so they would hide
    // whether typing had set it.
    std::string keys;
    std::string want_value;
    int want_cursor;
    int want_code;
    int edited_in;
    int want_edited;
};

class EditingTextCase : public EditingText, public ::testing::WithParamInterface<TextCase> {};

void check_case(const TextCase& c) {
    Buffer buf(c.value, c.width);
    int16_t cursor = static_cast<int16_t>(c.cursor);
    int16_t edited = static_cast<int16_t>(c.edited_in);
    EditRun run = edit(buf, c.width, cursor, edited, c.keys);
    EXPECT_EQ(buf.text(), c.want_value);
    EXPECT_EQ(cursor, c.want_cursor);
    EXPECT_EQ(run.code, c.want_code);
    EXPECT_EQ(edited, c.want_edited);
}

TEST_P(EditingTextCase, ValueCursorCodeAndEditedFlag) { check_case(GetParam()); }

// In MovingBackFromPastTheFieldTypesOverTheEnd the x fills the field and the cursor stands at 5,
// one past it; the step left goes to 4 and z pushes x out. In DeleteToEndAlsoTakesRefilledText the
// typed x pushes e out; deleting a frees a byte and e comes back at the end, so the deletion must
// go on until nothing follows the cursor.
const TextCase TEXT_CASES[] = {
    {"TypeAtEndThenLeave", "abc", 10, 3, "xy" K_NEXT, "abcxy", 5, CMD_NEXT_FIELD, 0, 0},
    {"StoredCursorBeyondTextIsClampedByTheFirstMove", "abc", 10, 7, K_LEFT K_RUN, "abc", 2, CMD_RUN, 0, 0},
    {"StoredCursorAtOrBeyondWidthStartsOnLastColumn", "abc", 10, 12, K_CLEAR, "abc", 9, CMD_CLEAR_FIELD, 0, 0},
    {"StoredCursorOnSecondByteActsFromLeadByte", "a" HIRA_A "b", 10, 2, "x" K_CLEAR, "ax" HIRA_A "b", 2,
     CMD_CLEAR_FIELD, 0, 1},
    {"UnboundKeyKeepsFirstKeyState", "abc", 10, 7, K_UNBOUND K_LEFT K_CLEAR, "abc", 2, CMD_CLEAR_FIELD, 0, 0},
    {"UndeleteOnEmptyRingKeepsFirstKeyState", "abc", 10, 7, K_UNDEL K_LEFT K_RUN, "abc", 2, CMD_RUN, 0, 0},
    {"ControlBytesAreNeverInserted", "ab", 10, 2, "\x1e\x1f\x10\x12" K_CLEAR, "ab", 2, CMD_CLEAR_FIELD, 0, 0},
    {"HalfWidthKanaIsInserted", "ab", 10, 2, "\xb1\xdf" K_CLEAR, "ab\xb1\xdf", 4, CMD_CLEAR_FIELD, 0, 1},
    {"TypingLastByteOfFullFieldMovesCursorPastIt", "abcd", 5, 4, "xy" K_CLEAR, "abcdx", 5, CMD_CLEAR_FIELD, 0,
     1},
    {"MovingBackFromPastTheFieldTypesOverTheEnd", "abcd", 5, 4, "x" K_LEFT "z" K_CLEAR, "abcdz", 5,
     CMD_CLEAR_FIELD, 0, 1},
    {"PasteReturnsWithEditedSet", "abc", 10, 0, K_PASTE, "abc", 0, CMD_PASTE, 0, 1},
    {"PastePopReturnsWithEditedSet", "abc", 10, 0, K_PASTE_POP, "abc", 0, CMD_PASTE_POP, 0, 1},
    {"ResetDefaultReturnsWithEditedSet", "abc", 10, 0, K_DEFAULT, "abc", 0, CMD_RESET_DEFAULT, 0, 1},
    {"SwapSavedReturnsWithEditedSet", "abc", 10, 0, K_SWAP, "abc", 0, CMD_SWAP_SAVED, 0, 1},
    {"MovementLeavesEditedSet", "abc", 10, 0, K_RIGHT K_HBACK, "abc", 1, CMD_HISTORY_BACK, 1, 1},
    {"MovementLeavesEditedClear", "abc", 10, 0, K_RIGHT K_HFWD, "abc", 1, CMD_HISTORY_FORWARD, 0, 0},
    {"TypingSetsEdited", "abc", 10, 3, "d" K_HBACK, "abcd", 4, CMD_HISTORY_BACK, 0, 1},
    {"LeavingClearsEdited", "abc", 10, 3, K_PREV, "abc", 3, CMD_PREV_FIELD, 1, 0},
    {"CutAndCopyReturnWithoutTouchingEdited", "abc", 10, 0, K_CUT, "abc", 0, CMD_CUT, 1, 1},
    {"CopyReturns", "abc", 10, 0, K_COPY, "abc", 0, CMD_COPY, 0, 0},
    {"TypingSwitchReturns", "abc", 10, 0, K_TYPING, "abc", 0, CMD_TOGGLE_TYPING, 0, 0},
    {"QuitReturns", "abc", 10, 0, "q" K_QUIT, "qabc", 1, CMD_QUIT, 0, 0},
    {"RunExitReturns", "abc", 10, 0, "\x11", "abc", 0, CMD_RUN_EXIT, 0, 0},
    {"EndOfInputQuits", "abc", 10, 1, "x", "axbc", 2, CMD_QUIT, 0, 0},
    {"EndOfInputAfterLeadByteQuits", "abc", 10, 1, "\x82", "abc", 1, CMD_QUIT, 0, 0},
    {"BackspaceRemovesWholeDoubleByteChar", "a" HIRA_A, 10, 3, K_BS K_CLEAR, "a", 1, CMD_CLEAR_FIELD, 0, 1},
    {"UndeleteAfterBackspacePutsCursorAfterChar", "a" HIRA_A, 10, 3, K_BS K_UNDEL K_CLEAR, "a" HIRA_A, 3,
     CMD_CLEAR_FIELD, 0, 1},
    {"BackspaceAtStartDoesNothing", "abc", 10, 0, K_BS K_CLEAR, "abc", 0, CMD_CLEAR_FIELD, 0, 1},
    {"DeleteUnderCursor", "abc", 10, 1, K_DEL K_CLEAR, "ac", 1, CMD_CLEAR_FIELD, 0, 1},
    {"DeleteToEndAndUndeleteInOrder", "abcdef", 10, 2, K_DEL_END K_UNDEL K_UNDEL K_UNDEL K_UNDEL K_CLEAR,
     "abcdef", 2, CMD_CLEAR_FIELD, 0, 1},
    {"DeleteToEnd", "abcdef", 10, 2, K_DEL_END K_CLEAR, "ab", 2, CMD_CLEAR_FIELD, 0, 1},
    {"DeleteToStartAndUndeleteInOrder", "abcdef", 10, 4,
     K_DEL_START K_UNDEL K_UNDEL K_UNDEL K_UNDEL K_CLEAR, "abcdef", 4, CMD_CLEAR_FIELD, 0, 1},
    {"DeleteToStart", "abcdef", 10, 4, K_DEL_START K_CLEAR, "ef", 0, CMD_CLEAR_FIELD, 0, 1},
    {"DeleteToEndAlsoTakesRefilledText", "abcde", 5, 0, "x" K_DEL_END K_CLEAR, "x", 1, CMD_CLEAR_FIELD, 0, 1},
    {"DoubleByteCharTyped", "ab", 5, 2, HIRA_A K_CLEAR, "ab" HIRA_A, 4, CMD_CLEAR_FIELD, 0, 1},
    {"SecondByteOutsideTrailRangeIsConsumedNotObeyed", "ab", 5, 2, "\x82\x05" K_CLEAR, "ab", 2,
     CMD_CLEAR_FIELD, 0, 1},
    {"DoubleByteCharRefusedInLastFreeByte", "abcd", 5, 4, HIRA_A K_CLEAR, "abcd", 4, CMD_CLEAR_FIELD, 0, 1},
    {"WordRight", "abc def", 10, 0, K_WRIGHT K_CLEAR, "abc def", 4, CMD_CLEAR_FIELD, 0, 0},
    {"WordRightTwiceReachesTheEnd", "abc def", 10, 0, K_WRIGHT K_WRIGHT K_CLEAR, "abc def", 7,
     CMD_CLEAR_FIELD, 0, 0},
    {"WordLeft", "abc def", 10, 7, K_WLEFT K_WLEFT K_CLEAR, "abc def", 0, CMD_CLEAR_FIELD, 0, 0},
    {"RightStopsAtTheEndOfText", "ab", 10, 2, K_RIGHT K_CLEAR, "ab", 2, CMD_CLEAR_FIELD, 0, 0},
    {"LeftStepsOverDoubleByteChar", "a" HIRA_A, 10, 3, K_LEFT K_CLEAR, "a" HIRA_A, 1, CMD_CLEAR_FIELD, 0, 0},
    {"RightStepsOverDoubleByteChar", "a" HIRA_A "b", 10, 1, K_RIGHT "x" K_CLEAR, "a" HIRA_A "xb", 4,
     CMD_CLEAR_FIELD, 0, 1},
};

INSTANTIATE_TEST_SUITE_P(EditingTextKeys, EditingTextCase, ::testing::ValuesIn(TEXT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Home and End have no default key; here they are bound to two control
// keys that the cases above use as unbound ones.
#define K_HOME "\x1e"
#define K_END "\x1f"

class EditingTextHomeEnd : public EditingTextCase {
protected:
    void SetUp() override {
        EditingTextCase::SetUp();
        form().keys.default_map.keys[CMD_START] = 0x1E;
        form().keys.default_map.keys[CMD_END] = 0x1F;
    }
};

// gtest ties a TEST_P to the fixture it names, so the base fixture's test does not run for this
// one and has to be written again.
TEST_P(EditingTextHomeEnd, ValueCursorCodeAndEditedFlag) { check_case(GetParam()); }

// In a full field the end lies one past the last byte. With "abcd" in width 4, K_END gives 4 and
// the x finds no room there; after K_HOME the y goes in at 0, pushes d out and leaves "yabc" with
// the cursor at 1.
const TextCase HOME_END_CASES[] = {
    {"HomeGoesToTheStart", "abc def", 10, 5, K_HOME "x" K_RUN, "xabc def", 1, CMD_RUN, 0, 0},
    {"EndGoesToTheEndOfText", "abc def", 10, 2, K_END "x" K_RUN, "abc defx", 8, CMD_RUN, 0, 0},
    {"EndFromAStoredCursorBeyondTheText", "ab", 10, 7, K_END K_LEFT K_RUN, "ab", 1, CMD_RUN, 0, 0},
    {"EndOfAFullFieldStandsPastIt", "abcd", 4, 0, K_END "x" K_HOME "y" K_RUN, "yabc", 1, CMD_RUN, 0, 0},
    {"HomeAndEndKeepEditedAsItWas", "abc", 10, 1, K_END K_HOME K_HBACK, "abc", 0, CMD_HISTORY_BACK, 1, 1},
    {"EndStepsOverADoubleByteCharAtTheEnd", "a" HIRA_A, 10, 0, K_END K_BS K_RUN, "a", 1, CMD_RUN, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(EditingTextHomeEndKeys, EditingTextHomeEnd, ::testing::ValuesIn(HOME_END_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

int repaints = 0;
void count_repaint(void*) { ++repaints; }

// A resize has the form repainted and the editing goes on in the same
// state: the characters pushed out of a full field, the edited flag and
// the cursor survive.
TEST_F(EditingText, ResizeRepaintsAndTheEditingGoesOn) {
    repaints = 0;
    LoopHooks hooks;
    hooks.repaint = count_repaint;
    Buffer buf("abcde", 5);
    int16_t cursor = 0, edited = 0;
    ScriptedEvents events("x");
    events.resize().add(K_DEL K_HBACK);
    Screen screen(24, 80);
    TextEditor editor(buf.bytes.data(), 5, 10, 3, cursor, edited);
    int code = run_editor(editor, form().keys, events, screen, hooks);
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(code, CMD_HISTORY_BACK);
    EXPECT_EQ(buf.text(), "xbcde");  // the e came back from the overflow ring
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(edited, 1);
    EXPECT_EQ(screen.row_text(3).substr(9, 5), "xbcde");
}

TEST_F(EditingText, CharsPushedOutOfAFullFieldAreLostWhenItIsLeft) {
    Buffer buf("abcde", 5);
    int16_t cursor = 0, edited = 0;
    EXPECT_EQ(edit(buf, 5, cursor, edited, "x" K_NEXT).code, CMD_NEXT_FIELD);
    EXPECT_EQ(buf.text(), "xabcd");
    // The second run has a new editor and with it an empty overflow ring. Deleting a from "xabcd"
    // leaves room for the e, and nothing comes back.
    cursor = 1;
    edit(buf, 5, cursor, edited, K_DEL K_CLEAR);
    EXPECT_EQ(buf.text(), "xbcd");
}

TEST_F(EditingText, DeletedCharCanBePutBackInAnotherField) {
    ByteRing deleted;  // the one the form loop keeps across fields
    Buffer first("abc", 5);
    int16_t cursor = 3, edited = 0;
    edit(first, 5, cursor, edited, K_BS K_NEXT, 10, 3, &deleted);
    Buffer second("xy", 8);
    // The c was taken by backspace, so undelete puts the cursor after it, at 2: how it was deleted
    // has to travel from field to field with the character.
    cursor = 1;
    edit(second, 8, cursor, edited, K_UNDEL K_NEXT, 10, 3, &deleted);
    EXPECT_EQ(second.text(), "xcy");
    EXPECT_EQ(cursor, 2);
}

// Each key writes what it changed and no more: the field was drawn when it
// was entered, the screen keeps what it shows.
TEST_F(EditingText, EachKeyWritesOnlyWhatChanged) {
    struct {
        const char* what;
        std::string value;
        int width;
        int cursor;
        std::string key;
        std::string written;  // by the key's flush, the cursor hidden while cells change
        std::string shown;    // the field afterwards
    } cases[] = {
        {"typed at the end", "hello", 60, 5, "x", HIDE "x" SHOW, "hellox"},
        {"typed in the middle", "hello", 8, 2, "x", HIDE "xllo\x1b[3;13H" SHOW, "hexllo  "},
        {"a double-byte character", "ab", 8, 2, HIRA_A, HIDE HIRA_A SHOW, "ab" HIRA_A "    "},
        {"backspace at the end", "abc", 6, 3, K_BS, HIDE "\b\x1b[K" SHOW, "ab    "},
        {"a movement only moves", "abcdef", 10, 5, K_LEFT, "\b", "abcdef    "},
        {"an unbound key writes nothing", "abcdef", 10, 5, K_UNBOUND, "", "abcdef    "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Buffer buf(c.value, c.width);
        int16_t cursor = static_cast<int16_t>(c.cursor), edited = 0;
        EditRun run = edit(buf, c.width, cursor, edited, c.key);
        ASSERT_EQ(run.flushes.size(), 2u);
        EXPECT_NE(run.flushes[0].find("\x1b[3;10H" + c.value), std::string::npos) << "entered: drawn whole";
        EXPECT_EQ(run.flushes[1], c.written);
        EXPECT_EQ(run.row.substr(9, c.shown.size()), c.shown);
    }
}

TEST_F(EditingText, FirstKeyStateShowsTheStoredCursor) {
    struct Case {
        std::string value;
        int cursor;
        int shown_column;
    };
    const std::vector<Case> cases = {{"abc", 7, 17}, {"a" HIRA_A, 2, 11}, {"a" HIRA_A, 3, 13}, {"abc", 15, 19}};
    for (const Case& c : cases) {
        Buffer buf(c.value, 10);
        int16_t cursor = static_cast<int16_t>(c.cursor), edited = 0;
        EditRun run = edit(buf, 10, cursor, edited, "");
        EXPECT_EQ(run.cursor_column, c.shown_column) << c.value << " @" << c.cursor;
    }
}

// An untouched default goes at the first character typed or pasted; any
// other key first keeps it for editing, and undelete brings it back.
TEST_F(EditingText, TheFirstCharacterTypedReplacesAnUntouchedDefault) {
    struct {
        const char* what;
        bool armed;
        std::string keys;
        std::string pasted;  // after the keys
        std::string value;
    } cases[] = {
        {"typed", true, "sr", "", "sr"},
        {"pasted", true, "", "src", "src"},
        {"an unbound key first", true, K_UNBOUND "x", "", "x"},
        {"a move first", true, K_RIGHT "sr", "", "./sr"},
        {"a deletion first", true, K_BS "x", "", ".x"},
        {"put back", true, "x" K_UNDEL K_UNDEL, "", "x./"},
        {"not armed", false, "sr", "", "./sr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Buffer buf("./", 10);
        int16_t cursor = 2, edited = 0;
        ScriptedEvents events(c.keys);
        if (!c.pasted.empty()) events.paste(c.pasted);
        events.add(K_NEXT);
        TextEditor editor(buf.bytes.data(), 10, 10, 3, cursor, edited);
        if (c.armed) editor.replace_untouched();
        Screen screen(24, 80);
        run_editor(editor, form().keys, events, screen);
        EXPECT_EQ(buf.text(), c.value);
    }
}

// ---- pasted text

struct PasteCase {
    const char* name;
    std::string value;
    int width;
    int cursor;
    std::string pasted;
    std::string keys_after;  // typed after the paste, before the field is left
    std::string want_value;
    int want_cursor;
};

class EditingTextPaste : public EditingText, public ::testing::WithParamInterface<PasteCase> {};

// A paste goes in as typed characters and sets the edited flag; it never
// leaves the field (only the clear key after it does).
TEST_P(EditingTextPaste, IsTypedAtTheCursor) {
    const PasteCase& c = GetParam();
    Buffer buf(c.value, c.width);
    int16_t cursor = static_cast<int16_t>(c.cursor), edited = 0;
    ScriptedEvents events;
    events.paste(c.pasted).add(c.keys_after + K_CLEAR);
    EditRun run = edit(buf, c.width, cursor, edited, events);
    EXPECT_EQ(buf.text(), c.want_value);
    EXPECT_EQ(cursor, c.want_cursor);
    EXPECT_EQ(run.code, CMD_CLEAR_FIELD);
    EXPECT_EQ(edited, 1);
}

// In IntoAFullFieldPushesTheEndOut the x at 1 gives "axbcd" and sends e out, then y gives "axybc"
// and sends d out. A delete at 3 removes b, and d, the last one out, returns: "axycd". Typing at
// the end of a full field is ignored, so "cdefgh" after "ab" in width 5 keeps c, d and e.
const PasteCase PASTE_CASES[] = {
    {"AtTheCursor", "ab", 10, 1, "xyz", "", "axyzb", 4},
    {"DoubleByteCharacters", "a", 10, 1, HIRA_A " " HIRA_A, "", "a" HIRA_A " " HIRA_A, 6},
    // Bytes no editor takes as text are dropped: none reaches the key map.
    {"ControlBytesNeverActAsKeys", "", 10, 0, "a\r" "b\x1b" "c\x18" "d\x09", "", "abcd", 4},
    {"LongerThanTheFieldFillsItToItsWidth", "ab", 5, 2, "cdefgh", "", "abcde", 5},
    // Pushed out of a full field as by typing, and brought back by a delete.
    {"IntoAFullFieldPushesTheEndOut", "abcde", 5, 1, "xy", "", "axybc", 3},
    {"PushedOutTextComesBackOnDelete", "abcde", 5, 1, "xy", K_DEL, "axycd", 3},
    {"DoubleByteThatDoesNotFitIsDropped", "ab", 3, 2, HIRA_A "c", "", "abc", 3},
    {"LoneLeadByteAtTheEndIsDropped", "", 5, 0, "a\x82", "", "a", 1},
    {"StoredCursorPastTheTextIsClampedFirst", "abc", 10, 7, "x", "", "abcx", 4},
};

INSTANTIATE_TEST_SUITE_P(EditingTextPastes, EditingTextPaste, ::testing::ValuesIn(PASTE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A paste is drawn once, from where it went in: the text before it is
// unchanged.
TEST_F(EditingText, APasteIsDrawnOnceFromWhereItWentIn) {
    Buffer buf("abcdefgh", 12);
    int16_t cursor = 5, edited = 0;
    ScriptedEvents events;
    events.paste("xyz").add(K_CLEAR);
    EditRun run = edit(buf, 12, cursor, edited, events);
    EXPECT_EQ(buf.text(), "abcdexyzfgh");
    ASSERT_EQ(run.flushes.size(), 2u);
    EXPECT_EQ(run.flushes[1], CURSOR_OFF + std::string("xyzfgh\x1b[3;18H") + CURSOR_ON);
    EXPECT_EQ(run.row.substr(9, 12), "abcdexyzfgh ");
}

// A prefix key waiting for its second key when a paste comes means
// nothing; the paste is typed, and the key after it is text again.
TEST_F(EditingText, PasteAfterAPrefixKeyIsTypedAndThePrefixDropped) {
    KeyMap map{};
    map.prefix = 0x11;  // Ctrl-Q
    map.keys[CMD_RUN] = 'r';
    // With this map linked, the 0x11 is taken as a prefix; in RunExitReturns, without it, the same
    // byte returns CMD_RUN_EXIT.
    form().keys.prefix_maps.next = &map;
    Buffer buf("", 10);
    int16_t cursor = 0, edited = 0;
    ScriptedEvents events("\x11");
    // If the prefix were still waiting, the r would mean CMD_RUN and the editor would return with
    // "ab".
    events.paste("ab").add("r" K_CLEAR);
    EditRun run = edit(buf, 10, cursor, edited, events);
    // The map is a local of this test and must be unlinked before it goes out of scope, or the
    // form would keep a pointer to a dead object.
    form().keys.prefix_maps.next = nullptr;
    EXPECT_EQ(buf.text(), "abr");
    EXPECT_EQ(run.code, CMD_CLEAR_FIELD);
    EXPECT_TRUE(events.used_up());
}

}  // namespace

namespace {

// What the editor does to the message row, in order.
struct RecordedRow final : MessageRow {
    std::vector<std::string> calls;
    void show(Screen&, const char* text) override { calls.push_back(std::string("show ") + text); }
    void restore(Screen&) override { calls.push_back("restore"); }
};

#define K_COMPLETE "\x1e"  // bound to CMD_COMPLETE by the fixture

// Completion in a directory of its own (the current one while a test
// runs) holding alpha, alpine/ and beta; the window is 40 columns wide.
class EditingCompletion : public EditingText {
protected:
    void SetUp() override {
        EditingText::SetUp();
        form().keys.default_map.keys[CMD_COMPLETE] = 0x1E;
        char pattern[] = "/tmp/zarvel-text-complete-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::create_directory(dir_ + "/alpine");
        std::ofstream(dir_ + "/alpha") << "x";
        std::ofstream(dir_ + "/beta") << "x";
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
        EditingText::TearDown();
    }
    struct Completed {
        int code;
        std::string screen;
    };
    Completed complete(Buffer& buf, int width, int16_t& cursor, const std::string& keys, RecordedRow& row,
                       bool words = true) {
        ScriptedEvents events(keys);
        return edit_with_row(buf, width, cursor, events, row, words);
    }
    Completed edit_with_row(Buffer& buf, int width, int16_t& cursor, ScriptedEvents& events, RecordedRow& row,
                            bool words = true) {
        int16_t edited = 0;
        Screen screen(25, 40);
        TextEditor editor(buf.bytes.data(), width, 10, 3, cursor, edited, &row);
        editor.complete_words(words);
        int code = run_editor(editor, form().keys, events, screen);
        return {code, screen.take_written()};
    }
    std::string dir_;
    std::filesystem::path previous_;
};

}  // namespace

// The message row holds the listing while the completion goes on and is
// given back at the first other key, or when the field is left.
TEST_F(EditingCompletion, TheListingStaysWhileSteppingAndGoesWithTheNextKey) {
    struct {
        const char* what;
        std::string keys;
        std::string value;
        std::vector<std::string> calls;
    } cases[] = {
        {"listed, then a typed key", "a" K_COMPLETE K_COMPLETE K_COMPLETE "!" K_NEXT, "alpine/!",
         {"show alpha  alpine/", "restore"}},
        {"listed, then a movement", "a" K_COMPLETE K_LEFT K_NEXT, "alp", {"show alpha  alpine/", "restore"}},
        {"listed, then the field left", "a" K_COMPLETE K_NEXT, "alp", {"show alpha  alpine/", "restore"}},
        {"a lone name lists nothing", "b" K_COMPLETE K_NEXT, "beta", {}},
        {"nothing found", "z" K_COMPLETE K_NEXT, "z", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Buffer buf("", 20);
        int16_t cursor = 0;
        RecordedRow row;
        Completed run = complete(buf, 20, cursor, c.keys, row);
        EXPECT_EQ(run.code, CMD_NEXT_FIELD);
        EXPECT_EQ(buf.text(), c.value);
        EXPECT_EQ(row.calls, c.calls);
        EXPECT_EQ(run.screen.find('\a') != std::string::npos, c.value == "z");
    }
}

// Stepping takes the name in place out without the deletion ring: undelete
// still puts back what the user deleted.
TEST_F(EditingCompletion, SteppingLeavesTheDeletionRingAlone) {
    Buffer buf("", 20);
    int16_t cursor = 0;
    RecordedRow row;
    // The q is typed and taken by backspace, so it is on top of the deletion ring. The step from
    // "alpha" to "alpine/" removes a name; had that gone into the ring, K_UNDEL would bring back a
    // part of it and not the q.
    complete(buf, 20, cursor, "q" K_BS "a" K_COMPLETE K_COMPLETE K_COMPLETE K_UNDEL K_NEXT, row);
    EXPECT_EQ(buf.text(), "alpine/q");
}

// In a full field a completion pushes the text after the cursor out, as
// typing does, and says so; at the end only what fits goes in.
TEST_F(EditingCompletion, WhatDoesNotFitIsSaidOnTheMessageRow) {
    const std::string SAID = "show the completion does not fit in the field: ";
    struct {
        const char* what;
        std::string value;
        int width;
        std::string keys;
        std::string value_after;
        std::vector<std::string> calls;
    } cases[] = {
        {"at the end", "be", 3, K_COMPLETE, "bet", {SAID + "beta", "restore"}},
        {"in the middle", "b xy", 5, K_LEFT K_LEFT K_LEFT K_COMPLETE, "beta ", {SAID + "beta", "restore"}},
        {"stepping to a longer name", "al", 4, K_COMPLETE K_COMPLETE, "alph",
         {"show alpha  alpine/", SAID + "alpha", "restore"}},
        {"on round the names, then afresh", "al", 4, K_COMPLETE K_COMPLETE K_COMPLETE K_COMPLETE K_BS K_COMPLETE, "alp",
         {"show alpha  alpine/", SAID + "alpha", SAID + "alpine/", SAID + "alpha", "restore", "show alpha  alpine/",
          "restore"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Buffer buf(c.value, c.width);
        int16_t cursor = static_cast<int16_t>(c.value.size());
        RecordedRow row;
        Completed run = complete(buf, c.width, cursor, c.keys + K_NEXT, row);
        EXPECT_EQ(buf.text(), c.value_after);
        EXPECT_EQ(row.calls, c.calls);
        EXPECT_NE(run.screen.find('\a'), std::string::npos);
    }
}

// A completion goes in as typing the name would: a double-byte character
// that does not fit is skipped and what fits after it still goes in. The
// names are Shift-JIS, as the program holds them without a conversion.
TEST_F(EditingCompletion, WhatTypingTheNameWouldGiveGoesIn) {
    const std::string NIHONGO = "\x93\xFA\x96\x7B\x8C\xEA.txt";  // 日本語.txt
    const std::string TOKYO = "\x93\x8C\x8B\x9E\x93\x73.txt";    // 東京都.txt
    const std::string X_NIHON = "x\x93\xFA\x96\x7B.txt";          // x日本.txt
    const std::string RAW = "r\x80\xFDw";  // bytes no character begins with, typed as they are
    for (const std::string& name : {NIHONGO, TOKYO, X_NIHON, "d/" + NIHONGO, RAW}) {
        std::filesystem::create_directories(std::filesystem::path(dir_ + "/" + name).parent_path());
        std::ofstream(dir_ + "/" + name) << "x";
    }
    struct {
        std::string typed;
        int width;
        std::string value;
    } cases[] = {
        {"\x93\xFA", 5, "\x93\xFA\x96\x7B."},    // 日本.
        {"\x93\x8C", 5, "\x93\x8C\x8B\x9E."},    // 東京.
        {"x", 4, "x\x93\xFA."},                     // x日.
        {"d/", 7, "d/\x93\xFA\x96\x7B."},          // d/日本.
        {"r", 3, "r\x80\xFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Buffer buf(c.typed, c.width);
        int16_t cursor = static_cast<int16_t>(c.typed.size());
        RecordedRow row;
        complete(buf, c.width, cursor, K_COMPLETE K_NEXT, row);
        EXPECT_EQ(buf.text(), c.value);
        ASSERT_FALSE(row.calls.empty());
        EXPECT_EQ(row.calls.front().rfind("show the completion does not fit in the field: ", 0), 0u);
    }
}

// In a value that goes in as one word the whole value before the cursor
// is the name; blanks split it only when the value goes in as words.
TEST_F(EditingCompletion, AValueThatGoesInAsOneWordIsCompletedWhole) {
    std::filesystem::create_directories(dir_ + "/dest dir/inner");
    struct {
        bool words;
        std::string value;
        std::string value_after;
    } cases[] = {
        {false, "dest dir/in", "dest dir/inner/"},
        {false, "alph", "alpha"},
        {true, "dest dir/in", "dest dir/in"},  // "dir/in" names nothing
        {true, "cp alph", "cp alpha"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Buffer buf(c.value, 30);
        int16_t cursor = static_cast<int16_t>(c.value.size());
        RecordedRow row;
        complete(buf, 30, cursor, K_COMPLETE K_NEXT, row, c.words);
        EXPECT_EQ(buf.text(), c.value_after);
    }
}

// A paste longer than the room in the field goes in as far as typing it
// would; the bell rings and the message row says how many bytes are not in
// the field, until the next key.
TEST_F(EditingCompletion, APasteThatDoesNotFitIsSaidOnTheMessageRow) {
    const std::string SAID = "show the paste does not fit in the field; bytes left out: ";
    struct {
        const char* what;
        std::string value;
        int width;
        int cursor;
        std::string pasted;
        std::string value_after;
        std::vector<std::string> calls;
    } cases[] = {
        {"past the end", "ab", 5, 2, "cdefgh", "abcde", {SAID + "3", "restore"}},
        {"pushing the end out", "abcde", 5, 1, "xy", "axybc", {SAID + "2", "restore"}},
        {"a double-byte character", "ab", 3, 2, HIRA_A "c", "abc", {SAID + "2", "restore"}},
        {"all of it fits", "ab", 5, 2, "cde", "abcde", {}},
        {"control bytes are no text", "", 5, 0, "a\rb", "ab", {}},
        {"bytes no character begins with are typed", "", 3, 0, "\x80\xFDxy", "\x80\xFDx", {SAID + "1", "restore"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Buffer buf(c.value, c.width);
        int16_t cursor = static_cast<int16_t>(c.cursor);
        RecordedRow row;
        ScriptedEvents events;
        events.paste(c.pasted).add(K_LEFT K_NEXT);
        Completed run = edit_with_row(buf, c.width, cursor, events, row);
        EXPECT_EQ(buf.text(), c.value_after);
        EXPECT_EQ(row.calls, c.calls);
        EXPECT_EQ(run.screen.find('\a') != std::string::npos, !c.calls.empty());
    }
}
