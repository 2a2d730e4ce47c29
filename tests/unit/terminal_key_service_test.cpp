// The function-key table: setters and their ranges, the cursor keys tied to
// the default keys, and installing for the key reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/unit/test_form.h"
#include "editing/key_map.h"
#include "terminal/key_service.h"
#include "terminal/terminal_strings.h"

namespace {

using namespace std::string_literals;

// Exercises the global table of strings that the function and cursor keys type. Setters number
// keys from 1, while fkey_entry_string counts from 0, with the twenty function keys first and the
// eleven edit keys from 20. Tests fill the table through the setters or fkey_link_cursor_keys,
// then compare raw bytes, so padding and untouched entries are checked too. The table, its saved
// copy, the installed mark and the terminal strings are shared state, which is why SetUp resets
// them before each test.
class KeysFunctionTable : public ::testing::Test {
protected:
    void SetUp() override {
        reset_function_keys();
        reset_terminal_strings();
    }
    void TearDown() override { reset_function_keys(); }
    // Returns all six bytes of an edit entry, NULs included, so a comparison also catches stray
    // bytes after the string's end.
    static std::string edit(int index) {
        return std::string(reinterpret_cast<const char*>(fkey_table) + FKEY_EDIT_BASE + index * FKEY_EDIT_ENTRY,
                           FKEY_EDIT_ENTRY);
    }
    static bool table_is_zero() {
        for (unsigned char byte : fkey_table)
            if (byte) return false;
        return true;
    }
};

TEST_F(KeysFunctionTable, CursorKeysTypeTheDefaultKeysOfTheirCommands) {
    fkey_link_cursor_keys(form().keys);
    EXPECT_EQ(edit(FK_DEL), "\x07\0\0\0\0\0"s);
    EXPECT_EQ(edit(FK_UP), "\x05\0\0\0\0\0"s);
    EXPECT_EQ(edit(FK_LEFT), "\x13\0\0\0\0\0"s);
    EXPECT_EQ(edit(FK_RIGHT), "\x04\0\0\0\0\0"s);
    EXPECT_EQ(edit(FK_DOWN), "\x18\0\0\0\0\0"s);
    EXPECT_EQ(edit(FK_HOME_CLR), "\x03\0\0\0\0\0"s);
    for (int index : {FK_ROLL_UP, FK_ROLL_DOWN, FK_INS, FK_HELP, FK_SHIFT_HOME_CLR})
        EXPECT_EQ(edit(index), std::string(6, '\0')) << index;
    // Linking must write only edit entries; everything below FKEY_EDIT_BASE belongs to the
    // function keys.
    for (int i = 0; i < FKEY_EDIT_BASE; ++i) ASSERT_EQ(fkey_table[i], 0) << i;
}

TEST_F(KeysFunctionTable, LaterRebindingDoesNotReachTheCursorKeys) {
    fkey_link_cursor_keys(form().keys);
    form().keys.default_map.keys[CMD_NEXT_FIELD] = 0x14;
    // Linking copied the key code into the table, so 0x18 stays although the map now holds 0x14.
    EXPECT_STREQ(fkey_entry_string(20 + FK_DOWN), "\x18");
}

TEST_F(KeysFunctionTable, CursorKeysFollowADefaultMapChangedBeforeLinking) {
    form().keys.default_map.keys[CMD_PREV_FIELD] = 0x10;
    // A command with no default key (0) leaves its cursor key typing nothing.
    form().keys.default_map.keys[CMD_CLEAR_FIELD] = 0;
    fkey_link_cursor_keys(form().keys);
    EXPECT_STREQ(fkey_entry_string(20 + FK_UP), "\x10");
    EXPECT_STREQ(fkey_entry_string(20 + FK_HOME_CLR), "");
}

TEST_F(KeysFunctionTable, NumbersOutsideTheirRangesChangeNothing) {
    EXPECT_EQ(fkey_set(0, "L", "x", 1), -1);
    EXPECT_EQ(fkey_set(21, "L", "x", 1), -1);
    EXPECT_EQ(fkey_set(-1, "L", "x", 1), -1);
    EXPECT_EQ(fkey_set_other(0, "x", 1), -1);
    EXPECT_EQ(fkey_set_other(12, "x", 1), -1);
    // 12 and 79 are the edges of the gap between the edit keys (1 to 11) and the numbers that set
    // terminal strings (80 to 87).
    EXPECT_EQ(fkey_set_other(79, "x", 1), -1);
    EXPECT_EQ(fkey_set_other(88, "x", 1), -1);
    EXPECT_TRUE(table_is_zero());
    EXPECT_STREQ(term_strings[TS_END], "\x1b[m");
    EXPECT_STREQ(term_strings[TS_CLEAR], "\x1b[2J");
    EXPECT_EQ(fkey_set(1, "L", "x", 1), 0);
    EXPECT_EQ(fkey_set(20, "L", "x", 1), 0);
    EXPECT_EQ(fkey_set_other(1, "x", 1), 0);
    EXPECT_EQ(fkey_set_other(11, "x", 1), 0);
    EXPECT_EQ(fkey_set_other(80, "x", 1), 0);
    EXPECT_EQ(fkey_set_other(87, "y", 1), 0);
    // Numbers 80 and 87 write to the terminal strings, not to the key table.
    EXPECT_STREQ(term_strings[TS_END], "x");
    EXPECT_STREQ(term_strings[TS_CLEAR], "y");
}

// A two-byte character that would straddle the fifth byte is dropped whole and a blank takes its
// place: "abcd" plus one such character stores "abcd ", while "a" plus two fills the five bytes
// exactly.
TEST_F(KeysFunctionTable, LabelsAreCutAndPaddedToFiveBytes) {
    struct Case {
        const char* label;
        std::string stored;
    } cases[] = {
        {"ABCDEFG", "ABCDE"},
        {"AB", "AB   "},
        {"", "     "},
        {"abcd\x82\xa0", "abcd "},
        {"\x82\xa0\x82\xa0\x82\xa0", "\x82\xa0\x82\xa0 "},
        {"a\x82\xa0\x82\xa0", "a\x82\xa0\x82\xa0"},
    };
    for (const Case& c : cases) {
        // Every case reuses key 7, so a short label must also overwrite what the longer one before
        // it left.
        fkey_set(7, c.label, "xyz", 3);
        const unsigned char* entry = fkey_table + 6 * FKEY_ENTRY;
        EXPECT_EQ(entry[0], 0xFE);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry) + 1, 5), c.stored) << c.label;
        EXPECT_STREQ(reinterpret_cast<const char*>(entry) + 6, "xyz");
    }
}

TEST_F(KeysFunctionTable, StringsKeepNulsWithinTheirLimit) {
    fkey_set(12, "L", "a\0b\0c", 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fkey_table) + 11 * FKEY_ENTRY + 6, 10),
              "a\0b\0c\0\0\0\0\0"s);
    EXPECT_STREQ(fkey_entry_string(11), "a");
    // Seven bytes are given but five kept, a leading NUL among them; the sixth byte stays NUL as
    // the terminator.
    fkey_set_other(3, "\0zzzzzz", 7);
    EXPECT_EQ(edit(FK_INS), "\0zzzz\0"s);
}

TEST_F(KeysFunctionTable, InstallMarksTheTableForTheKeyReaderUntilRestored) {
    fkey_set(1, "F1", "abc", 3);
    EXPECT_FALSE(fkey_installed());
    fkey_read_saved();
    EXPECT_EQ(std::memcmp(fkey_saved_table, fkey_table, FKEY_TABLE_SIZE), 0);
    fkey_install();
    EXPECT_TRUE(fkey_installed());
    fkey_restore();
    EXPECT_FALSE(fkey_installed());
    // Installed again so that the reset is seen to clear the mark itself, along with both tables.
    fkey_install();
    reset_function_keys();
    EXPECT_FALSE(fkey_installed());
    EXPECT_TRUE(table_is_zero());
    for (unsigned char byte : fkey_saved_table) ASSERT_EQ(byte, 0);
}

TEST_F(KeysFunctionTable, EntryStringsOutOfRangeAreEmpty) {
    fkey_link_cursor_keys(form().keys);
    EXPECT_STREQ(fkey_entry_string(-1), "");
    // The last valid index is 30, twenty function keys plus eleven edit keys.
    EXPECT_STREQ(fkey_entry_string(31), "");
    EXPECT_STREQ(fkey_entry_string(20 + FK_DEL), "\x07");
}

}  // namespace
