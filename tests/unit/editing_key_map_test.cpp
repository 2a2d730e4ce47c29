// Translating keys into command codes: the default keys, slot order, the
// extra and prefix key maps, and waiting for a command while text is
// swallowed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <deque>
#include <vector>

#include "editing/event_loop.h"
#include "editing/field_editors.h"
#include "editing/key_map.h"
#include "platform/streams.h"
#include "terminal/key_service.h"
#include "script/setting_rules.h"
#include "tests/unit/scripted_events.h"
#include "terminal/terminal_strings.h"

namespace {

class EditingKeys : public ::testing::Test {
protected:
    void SetUp() override {
        reset_terminal_strings();
        maps_.clear();
    }

    // A zero-filled map appended to a list (the extra maps hang off the
    // default map, the prefix maps off their head).
    KeyMap* append(KeyMap* head, unsigned char prefix = 0) {
        maps_.push_back(KeyMap{});
        KeyMap* map = &maps_.back();
        map->prefix = prefix;
        KeyMap* last = head;
        while (last->next) last = last->next;
        last->next = map;
        return map;
    }

    // Keys that follow the one translated.
    void feed(const std::string& keys) { events_ = ScriptedEvents(keys); }
    // The command of a key; a prefix key takes its second key from the
    // keys fed.
    int command(int key) { return read_command(key, keys_, events_, screen_); }
    // After a translation: whether every key fed was taken.
    bool keys_used_up() const { return events_.used_up(); }
    KeyMaps keys_;  // the built-in keys, as a form starts with
    ScriptedEvents events_;
    Screen screen_;

private:
    std::deque<KeyMap> maps_;  // stable addresses
};

TEST_F(EditingKeys, DefaultKeysTranslateToTheirCommands) {
    struct Case {
        int key;
        int code;
    };
    const std::vector<Case> cases = {
        {0x1B, CMD_QUIT},          {0x11, CMD_RUN_EXIT},      {0x0D, CMD_RUN},
        {0x05, CMD_PREV_FIELD},    {0x18, CMD_NEXT_FIELD},    {0x13, CMD_CHAR_LEFT},
        {0x04, CMD_CHAR_RIGHT},    {0x01, CMD_WORD_LEFT},     {0x06, CMD_WORD_RIGHT},
        {0x07, CMD_DELETE_CHAR},   {0x08, CMD_BACKSPACE},     {0x03, CMD_CLEAR_FIELD},
        {0x15, CMD_UNDELETE},      {0x1A, CMD_HISTORY_BACK},  {0x17, CMD_HISTORY_FORWARD},
        {0x19, CMD_CUT},           {0x0B, CMD_COPY},          {0x09, CMD_PASTE},
        {0x0F, CMD_PASTE_POP},     {0x0C, CMD_RESET_DEFAULT}, {0x02, CMD_SWAP_SAVED},
        {0x16, CMD_TOGGLE_TYPING}, {0x14, CMD_NONE},          {0x00, CMD_NONE},
        {0x1C, CMD_NONE},          {'a', CMD_NONE},           {KEY_PC_HOME, CMD_START},
        {KEY_PC_END, CMD_END},
    };
    for (const Case& c : cases) EXPECT_EQ(command(c.key), c.code) << "key " << c.key;
    EXPECT_EQ(keys_.default_map.keys[CMD_NEXT_FIELD_ALT], 0);
    EXPECT_EQ(keys_.default_map.keys[7], 0);
    EXPECT_EQ(keys_.default_map.keys[CMD_DELETE_TO_END], 0);
    EXPECT_EQ(keys_.default_map.keys[CMD_DELETE_TO_START], 0);
}

TEST_F(EditingKeys, FindCommandTakesTheLowestSlotAndNeverSlotSeven) {
    KeyMap map{};
    map.keys[9] = 0x14;
    map.keys[5] = 0x14;
    map.keys[7] = 0x1C;
    EXPECT_EQ(find_command(&map, 0x14), 5);
    EXPECT_EQ(find_command(&map, 0x1C), -1);
    EXPECT_EQ(find_command(&map, 0x00), 0);  // unbound slots hold 0
    EXPECT_EQ(find_command(&map, KEY_END), -1);
    map.keys[0] = 0x14;
    EXPECT_EQ(find_command(&map, 0x14), 0);
}

// The codes added to the original set (Home, End, completion) have no
// default key: one that a script binds takes its key over from the key's
// default code, as "k 29 I" puts completion on Tab instead of pasting.
TEST_F(EditingKeys, AnAddedCodeTakesItsKeyOverFromTheDefaultCode) {
    EXPECT_EQ(command(0x09), CMD_PASTE);
    keys_.default_map.keys[CMD_COMPLETE] = 0x09;
    EXPECT_EQ(command(0x09), CMD_COMPLETE);
    keys_.default_map.keys[CMD_END] = 0x06;  // Ctrl-F, word right by default
    EXPECT_EQ(command(0x06), CMD_END);
    EXPECT_EQ(command(0x00), CMD_NONE) << "the empty slots of the added codes hold no key";
    EXPECT_EQ(command(0x0F), CMD_PASTE_POP);
}

TEST_F(EditingKeys, SlotZeroSetByAScriptTurnsTheKeyIntoNone) {
    keys_.default_map.keys[CMD_NONE] = 0x05;
    EXPECT_EQ(command(0x05), CMD_NONE);
}

TEST_F(EditingKeys, SlotSevenHasNoEffectInAnyMap) {
    keys_.default_map.keys[7] = 0x14;
    KeyMap* extra = append(&keys_.default_map);
    extra->keys[7] = 0x1C;
    KeyMap* prefix = append(&keys_.prefix_maps, 0x1D);
    prefix->keys[7] = 'z';
    EXPECT_EQ(command(0x14), CMD_NONE);
    EXPECT_EQ(command(0x1C), CMD_NONE);
    feed("z");
    EXPECT_EQ(command(0x1D), CMD_NONE);
}

TEST_F(EditingKeys, ExtraMapsAddKeysButCannotRebindDefaultOnes) {
    KeyMap* first = append(&keys_.default_map);
    first->keys[CMD_PREV_FIELD] = 0x14;
    first->keys[CMD_QUIT] = 0x0D;  // Return is already CMD_RUN in the default map
    KeyMap* second = append(&keys_.default_map);
    second->keys[CMD_NEXT_FIELD] = 0x14;  // the first extra map wins
    second->keys[CMD_DELETE_TO_END] = 0x1C;
    EXPECT_EQ(command(0x14), CMD_PREV_FIELD);
    EXPECT_EQ(command(0x0D), CMD_RUN);
    EXPECT_EQ(command(0x1C), CMD_DELETE_TO_END);
}

TEST_F(EditingKeys, PrefixMapConsumesTheSecondKey) {
    KeyMap* map = append(&keys_.prefix_maps, 0x11);  // Ctrl-Q
    map->keys[CMD_RUN] = 0x0D;

    feed("\r");
    EXPECT_EQ(command(0x11), CMD_RUN);
    EXPECT_TRUE(keys_used_up());

    feed("");
    feed("\x14");  // unbound second key: both keys mean nothing
    EXPECT_EQ(command(0x11), CMD_NONE);
    EXPECT_TRUE(keys_used_up());

    feed("");
    feed("\x05\x05");  // bound in the default map, not in the prefix map
    EXPECT_EQ(command(0x11), CMD_NONE);
    EXPECT_EQ(events_.next_key(), 0x05);

    feed("");  // Ctrl-Q no longer ends the form; end of input quits
    EXPECT_EQ(command(0x11), CMD_QUIT);
}

TEST_F(EditingKeys, PrefixTakesTheKeyAwayFromItsSingleKeyCommand) {
    KeyMap* map = append(&keys_.prefix_maps, 0x0B);  // Ctrl-K, CMD_COPY by default
    map->keys[CMD_CUT] = 'y';
    feed("\x0b");
    EXPECT_EQ(command(0x0B), CMD_NONE);
    feed("");
    feed("y");
    EXPECT_EQ(command(0x0B), CMD_CUT);
}

TEST_F(EditingKeys, PrefixMapsWithTheSamePrefixShareOneSecondKey) {
    KeyMap* first = append(&keys_.prefix_maps, 0x1D);
    first->keys[CMD_RUN] = 'r';
    KeyMap* other = append(&keys_.prefix_maps, 0x1E);
    other->keys[CMD_QUIT] = 'x';
    KeyMap* second = append(&keys_.prefix_maps, 0x1D);
    second->keys[CMD_NEXT_FIELD] = 'x';
    second->keys[CMD_PREV_FIELD] = 'r';

    feed("x\x05");
    EXPECT_EQ(command(0x1D), CMD_NEXT_FIELD);
    EXPECT_EQ(events_.next_key(), 0x05);  // the second key was read only once

    feed("");
    feed("r");
    EXPECT_EQ(command(0x1D), CMD_RUN);  // the first map in list order
    feed("");
    feed("x");
    EXPECT_EQ(command(0x1E), CMD_QUIT);
}

TEST_F(EditingKeys, FreshMapsHoldNeitherListNorRebinding) {
    append(&keys_.default_map)->keys[CMD_RUN] = 0x14;
    append(&keys_.prefix_maps, 0x1D)->keys[CMD_RUN] = 'r';
    keys_.default_map.keys[CMD_RUN] = 0x1C;
    keys_ = KeyMaps{};
    EXPECT_EQ(keys_.default_map.next, nullptr);
    EXPECT_EQ(keys_.prefix_maps.next, nullptr);
    EXPECT_EQ(command(0x0D), CMD_RUN);
    EXPECT_EQ(command(0x14), CMD_NONE);
}

// Named keys and keys with modifiers: the commands of Home and End, the
// strings of their function-key entries (the function keys' only while the
// table is installed), and what a modifier no entry has leaves of a key.
TEST_F(EditingKeys, NamedKeysMeanTheirCommandsOrTypeTheirEntries) {
    reset_function_keys();
    const char* edit[] = {"PU", "PD", "IN", "DE", "UP", "LE", "RI", "DO", "HO", "HE", "SH"};
    for (int i = 0; i < FK_EDIT_COUNT; ++i) fkey_set_other(i + 1, edit[i], 2);
    fkey_set(1, "L", "f1", 2);
    fkey_set(11, "L", "s1", 2);
    struct Case {
        int key;
        int code;
        std::string bytes;
        std::string installed;  // the bytes while the table is installed
    };
    const std::vector<Case> cases = {
        {KEY_PC_HOME, CMD_START, "", ""},
        {KEY_PC_END, CMD_END, "", ""},
        {key_code(KEY_PC_END, MOD_CTRL), CMD_END, "", ""},
        {KEY_PC_UP, CMD_NONE, "UP", "UP"},
        {KEY_PC_DOWN, CMD_NONE, "DO", "DO"},
        {KEY_PC_LEFT, CMD_NONE, "LE", "LE"},
        {KEY_PC_RIGHT, CMD_NONE, "RI", "RI"},
        {KEY_PC_PAGE_UP, CMD_PAGE_UP, "PU", "PU"},  // the string, where the table has one, goes first
        {KEY_PC_PAGE_DOWN, CMD_PAGE_DOWN, "PD", "PD"},
        {KEY_PC_INSERT, CMD_NONE, "IN", "IN"},
        {KEY_PC_DELETE, CMD_NONE, "DE", "DE"},
        {key_code(KEY_PC_HOME, MOD_SHIFT), CMD_NONE, "HO", "HO"},
        {key_code(KEY_PC_HOME, MOD_SHIFT | MOD_CTRL), CMD_NONE, "HO", "HO"},
        {key_code(0x09, MOD_SHIFT), CMD_NONE, "UP", "UP"},
        {key_code(KEY_PC_UP, MOD_SHIFT), CMD_NONE, "UP", "UP"},
        {key_code(KEY_PC_LEFT, MOD_CTRL | MOD_ALT), CMD_NONE, "LE", "LE"},
        {key_code(0x0D, MOD_SHIFT), CMD_NONE, "\r", "\r"},
        {key_code(0x09, MOD_CTRL), CMD_NONE, "\t", "\t"},
        {key_code('a', MOD_ALT), CMD_NONE, "", ""},
        {key_code(0x1B, MOD_ALT), CMD_NONE, "", ""},
        {KEY_PC_F1, CMD_NONE, "", "f1"},
        {key_code(KEY_PC_F1, MOD_CTRL), CMD_NONE, "", "f1"},
        {key_code(KEY_PC_F1, MOD_SHIFT), CMD_NONE, "", "s1"},
        {KEY_PC_F1 + 1, CMD_NONE, "", ""},
        {KEY_PC_F12, CMD_NONE, "", ""},
    };
    for (bool installed : {false, true}) {
        if (installed) fkey_install();
        for (const Case& c : cases) {
            KeyMeaning m = command_key_meaning(keys_, c.key);
            EXPECT_EQ(m.code, c.code) << "key " << c.key;
            EXPECT_EQ(m.bytes, installed ? c.installed : c.bytes) << "key " << c.key << (installed ? " installed" : "");
        }
    }
    reset_function_keys();
}

class EditingWait : public EditingKeys {
protected:
    void SetUp() override {
        EditingKeys::SetUp();
        std::strcpy(term_strings[TS_CURSOR_ON], "\x1b[>5l");
        std::strcpy(term_strings[TS_CURSOR_OFF], "\x1b[>5h");
    }
    int wait_for(const std::string& keys, std::string& screen) {
        feed(keys);
        CommandWait wait;
        int code = run_editor(wait, keys_, events_, screen_);
        screen = screen_.take_written();
        return code;
    }
};

TEST_F(EditingWait, SwallowsTextWithoutEchoAndHidesTheCursorOnce) {
    std::string screen;
    EXPECT_EQ(wait_for("ab \x82\xa0\xb1\x14\x05z", screen), CMD_PREV_FIELD);
    EXPECT_EQ(screen, "\x1b[>5h");
    EXPECT_TRUE(screen_.cursor_shown()) << "shown again for the field after";
    EXPECT_EQ(events_.next_key(), 'z');
}

TEST_F(EditingWait, SecondByteOfADoubleByteCharIsNeverACommand) {
    std::string screen;
    EXPECT_EQ(wait_for("\x82\x05\x18", screen), CMD_NEXT_FIELD);
}

TEST_F(EditingWait, PrefixWithUnboundSecondKeyKeepsWaiting) {
    append(&keys_.prefix_maps, 0x1D)->keys[CMD_RUN] = 'r';
    std::string screen;
    EXPECT_EQ(wait_for("\x1dq\x1dr", screen), CMD_RUN);
}

// What a named key types is read as keys: cursor down types Ctrl-X.
TEST_F(EditingWait, ANamedKeyTypesItsEntry) {
    reset_function_keys();
    fkey_set_other(FK_DOWN + 1, "a\x18", 2);
    events_ = ScriptedEvents();
    events_.key(key_code('x', MOD_ALT)).key(KEY_PC_DOWN).add("z");
    CommandWait wait;
    EXPECT_EQ(run_editor(wait, keys_, events_, screen_), CMD_NEXT_FIELD);
    EXPECT_EQ(events_.next_key(), 'z');
    reset_function_keys();
}

TEST_F(EditingWait, EndOfInputQuits) {
    std::string screen;
    EXPECT_EQ(wait_for("abc", screen), CMD_QUIT);
    EXPECT_EQ(wait_for("\x82", screen), CMD_QUIT);
}

}  // namespace
