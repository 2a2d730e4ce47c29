// Key definitions: the k forms (default, extra and prefix key maps), key
// strings, and F definitions of function keys, editing keys and terminal
// strings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editing/key_map.h"
#include "errors/error_report.h"
#include "model/records.h"
#include "script/key_definitions.h"
#include "text/function_keys.h"
#include "terminal/terminal_strings.h"
#include "tests/param_name.h"
#include "tests/unit/test_form.h"

namespace {

#define BEYOND "'\x88\xc8\x8d\x7e)"                // "'以降)"
#define KEY_NUMBER " (\x83\x4c\x81\x5b\x94\xd4\x8d\x86 "  // " (キー番号 "

class KeysDefinition : public ::testing::Test {
protected:
    void SetUp() override {
        reset_error_record();
        new_form();
        reset_function_keys();
        reset_terminal_strings();
    }
    void TearDown() override {
        reset_error_record();
        // Maps live for the whole run in the program; tests give them back.
        for (KeyMap* head : {&form().keys.default_map, &form().keys.prefix_maps}) {
            for (KeyMap* map = head->next; map;) {
                KeyMap* next = map->next;
                model_free(map);
                map = next;
            }
        }
    }

    // Reads the text after the letter k; returns what is left after it.
    std::string k(const char* text) {
        char scratch[256];
        const char* rest = read_key_definition(form().keys, text, scratch);
        return rest;
    }
    std::string f(const char* text) {
        char scratch[256];
        const char* rest = read_function_key_definition(text, scratch);
        return rest;
    }
    std::string entry(int offset, int size) {
        return std::string(reinterpret_cast<const char*>(fkey_table) + offset, size);
    }
};

KeyMap* nth(KeyMap* head, int n) {
    KeyMap* map = head->next;
    while (map && n-- > 0) map = map->next;
    return map;
}

int mapped(const KeyMap* map) {
    int n = 0;
    for (unsigned char key : map->keys) n += key != 0;
    return n;
}

TEST_F(KeysDefinition, DefaultMapSlotsFromTheOffset) {
    unsigned char before[CMD_SLOTS];
    std::memcpy(before, form().keys.default_map.keys, sizeof before);
    EXPECT_EQ(k(" 5 QS # comment"), " # comment");
    EXPECT_EQ(form().keys.default_map.keys[CMD_NEXT_FIELD], 0x11);
    EXPECT_EQ(form().keys.default_map.keys[CMD_NEXT_FIELD_ALT], 0x13);
    for (int slot = 0; slot < CMD_SLOTS; ++slot) {
        if (slot == 5 || slot == 6) continue;
        EXPECT_EQ(form().keys.default_map.keys[slot], before[slot]) << slot;
    }
    EXPECT_EQ(form().keys.default_map.next, nullptr);  // no new map for plain k
}

TEST_F(KeysDefinition, LettersWithoutOffsetStartAtSlotZeroAndFoldCase) {
    EXPECT_EQ(k("@a[\\]^_z"), "");
    const unsigned char want[] = {0x00, 0x01, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x1A};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(form().keys.default_map.keys[i], want[i]) << i;
    k("24 xy\tnext");
    EXPECT_EQ(form().keys.default_map.keys[CMD_DELETE_TO_END], 0x18);
    EXPECT_EQ(form().keys.default_map.keys[CMD_DELETE_TO_START], 0x19);
    k("26Z");
    EXPECT_EQ(form().keys.default_map.keys[26], 0x1A);
    k("27NP");  // Home and End
    EXPECT_EQ(form().keys.default_map.keys[CMD_START], 0x0E);
    EXPECT_EQ(form().keys.default_map.keys[CMD_END], 0x10);
    k("29 I");  // completion, the last slot
    EXPECT_EQ(form().keys.default_map.keys[CMD_COMPLETE], 0x09);
}

TEST_F(KeysDefinition, ExtraMapsAreAppendedInOrderAndStartEmpty) {
    EXPECT_EQ(k("+ 3 M"), "");
    k("+T");
    KeyMap* first = nth(&form().keys.default_map, 0);
    KeyMap* second = nth(&form().keys.default_map, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->next, nullptr);
    EXPECT_EQ(first->keys[CMD_RUN], 0x0D);
    EXPECT_EQ(mapped(first), 1);
    EXPECT_EQ(second->keys[0], 0x14);
    EXPECT_EQ(mapped(second), 1);
    EXPECT_EQ(form().keys.default_map.keys[CMD_RUN], 0x0D);  // default map untouched
    EXPECT_EQ(form().keys.prefix_maps.next, nullptr);
}

TEST_F(KeysDefinition, PrefixMapsTakeAKeyStringFromTheOffset) {
    EXPECT_EQ(k("=Q 8 'sd' -l"), " -l");
    k("=k'\x01'");
    KeyMap* first = nth(&form().keys.prefix_maps, 0);
    KeyMap* second = nth(&form().keys.prefix_maps, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->prefix, 0x11);
    EXPECT_EQ(first->keys[CMD_CHAR_LEFT], 's');
    EXPECT_EQ(first->keys[CMD_CHAR_RIGHT], 'd');
    EXPECT_EQ(mapped(first), 2);
    EXPECT_EQ(second->prefix, 0x0B);
    EXPECT_EQ(second->keys[0], 0x01);
    EXPECT_EQ(second->next, nullptr);
    EXPECT_EQ(form().keys.default_map.next, nullptr);
}

TEST_F(KeysDefinition, PrefixLetterCaseDoesNotMatter) {
    k("=q 'x'");
    k("=Q 'x'");
    EXPECT_EQ(nth(&form().keys.prefix_maps, 0)->prefix, 0x11);
    EXPECT_EQ(nth(&form().keys.prefix_maps, 1)->prefix, 0x11);
    EXPECT_EQ(nth(&form().keys.prefix_maps, 1)->keys[0], 'x');
}

TEST_F(KeysDefinition, PrefixStringMayFillUpToTheLastSlot) {
    k("=Q 28 \"^M^[\"");
    KeyMap* map = nth(&form().keys.prefix_maps, 0);
    EXPECT_EQ(map->keys[28], 0x0D);
    EXPECT_EQ(map->keys[29], 0x1B);
}

struct ErrorCase {
    char letter;  // k or F
    const char* text;
    int number;
    const char* context;
};

class KeysDefinitionError : public KeysDefinition, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(KeysDefinitionError, RaisesItsNumberWithContext) {
    const ErrorCase& c = GetParam();
    try {
        if (c.letter == 'k')
            k(c.text);
        else
            f(c.text);
        FAIL() << "no error for " << c.text;
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(error_record.number, c.number) << c.text;
    EXPECT_EQ(std::string(error_record.context), c.context) << c.text;
}

std::string keys_definition_error_name(const ::testing::TestParamInfo<ErrorCase>& info) {
    return param_name(std::string(1, info.param.letter) + " " + info.param.text, info.index);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysDefinitionError,
    ::testing::Values(
        ErrorCase{'F', "x '1' 'a'", 19, ""},
        ErrorCase{'F', "", 19, ""},
        ErrorCase{'F', "0 'x'", 20, KEY_NUMBER "0)"},
        ErrorCase{'F', "32 'x'", 20, KEY_NUMBER "32)"},
        ErrorCase{'F', "99 'x'", 20, KEY_NUMBER "99)"},
        ErrorCase{'F', "108 'x'", 20, KEY_NUMBER "108)"},
        ErrorCase{'F', "1 x", 21, ""},
        ErrorCase{'F', "21", 21, ""},
        ErrorCase{'F', "1 'abc", 22, ""},
        ErrorCase{'F', "1 'abc' x", 23, ""},
        ErrorCase{'F', "1 'abc'", 23, ""},
        ErrorCase{'F', "1 'a' 'b", 24, ""},
        ErrorCase{'F', "1 'a' 'b\\", 24, ""},
        ErrorCase{'F', "21 'ab", 24, ""},
        ErrorCase{'F', "100 'ab^", 24, ""},
        // A key string longer than the key types: a function key 9 bytes
        // (NULs and both bytes of a Japanese character counted), an editing
        // key 5.
        ErrorCase{'F', "3 'AB' 'abcdefghij'", 113, KEY_NUMBER "3)"},
        ErrorCase{'F', "20 '' 'a^@b^@c^@d^@e^@'", 113, KEY_NUMBER "20)"},
        ErrorCase{'F', "10 'L' 'abcdefgh\x82\xa0'", 113, KEY_NUMBER "10)"},
        ErrorCase{'F', "21 'abcdef'", 114, KEY_NUMBER "21)"},
        ErrorCase{'F', "31 'ab\x82\xa0\x82\xa0'", 114, KEY_NUMBER "31)"},
        ErrorCase{'k', "=Q 28 'abc'", 25, " (`c" BEYOND},
        ErrorCase{'k', "=Q 29 '^Mz'", 25, " (`z" BEYOND},
        ErrorCase{'k', "29 AB", 26, " (`B" BEYOND},
        ErrorCase{'k', "+ 20 ABCDEFGHIJK", 26, " (`K" BEYOND},
        ErrorCase{'k', "5 Q1", 27, " (`1')"},
        ErrorCase{'k', "5 \x82", 27, " (`\x82')"},  // a lead byte alone
        ErrorCase{'k', "+ -", 27, " (`-')"},
        ErrorCase{'k', "=", 28, ""},
        ErrorCase{'k', "=1 'x'", 29, " (`1')"},
        ErrorCase{'k', "= Q 'x'", 29, " (` ')"},
        ErrorCase{'k', "=Q 30 'x'", 30, ""},
        ErrorCase{'k', "=Q 3 x", 31, ""},
        ErrorCase{'k', "=Q 3", 31, ""},
        ErrorCase{'k', "=Q 'abc", 32, ""},
        ErrorCase{'k', "30 A", 33, ""},
        ErrorCase{'k', "+30 A", 33, ""},
        ErrorCase{'k', "", 34, ""},
        ErrorCase{'k', " 5 ", 34, ""},
        ErrorCase{'k', "+", 34, ""},
        ErrorCase{'k', "=Q '\\400'", 102, " (\\400)"},
        ErrorCase{'F', "1 'L' 'a\\777'", 102, " (\\777)"},
        ErrorCase{'k', "=Q '^1'", 104, " (^1)"},
        ErrorCase{'F', "21 'x^ '", 104, " (^ )"},
        ErrorCase{'F', "21 '^\x82\x40'", 104, " (^\x82)"}),
    keys_definition_error_name);

struct KeyStringCase {
    const char* text;
    std::string bytes;
    const char* rest;  // nullptr: not closed
};

class KeysKeyString : public ::testing::TestWithParam<KeyStringCase> {};

TEST_P(KeysKeyString, ReadsBytesAndLength) {
    const KeyStringCase& c = GetParam();
    char dest[256];
    std::memset(dest, 0x55, sizeof dest);
    int length = -1;
    const char* rest = read_key_string(dest, c.text, length);
    if (!c.rest) {
        EXPECT_EQ(rest, nullptr) << c.text;
        return;
    }
    ASSERT_NE(rest, nullptr) << c.text;
    EXPECT_STREQ(rest, c.rest) << c.text;
    ASSERT_EQ(length, static_cast<int>(c.bytes.size())) << c.text;
    EXPECT_EQ(std::string(dest, length), c.bytes) << c.text;
    EXPECT_EQ(dest[length], '\0') << c.text;
}

using namespace std::string_literals;

std::string keys_key_string_name(const ::testing::TestParamInfo<KeyStringCase>& info) {
    return param_name(info.param.text, info.index);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeysKeyString,
    ::testing::Values(
        KeyStringCase{"'abc' rest", "abc", " rest"},
        KeyStringCase{"\"a'b\"", "a'b", ""},
        KeyStringCase{"''", "", ""},
        KeyStringCase{"'^@x'", "\0x"s, ""},
        KeyStringCase{"'^m^M^[^_'", "\r\r\x1b\x1f", ""},
        KeyStringCase{"'\\101\\0\\7'", "A\0\x07"s, ""},
        KeyStringCase{"'\\1234'", "S4", ""},
        KeyStringCase{"'\\033[2J'", "\x1b[2J", ""},
        KeyStringCase{"'\\x41\\X7e\\x1b'", "A~\x1b", ""},
        KeyStringCase{"'\\x4g'", "\x04g", ""},
        KeyStringCase{"'\\xg\\X'", "xgX", ""},
        KeyStringCase{"'\\n\\e\\'\\\\'", "ne'\\", ""},
        KeyStringCase{"'\t\x01'", "\t\x01", ""},
        KeyStringCase{"'\x82\xa0z'", "\x82\xa0z", ""},
        KeyStringCase{"'\\\x82\xa0'", "\x82\xa0", ""},
        KeyStringCase{"'a\x82'b", "a", "b"},
        KeyStringCase{"'\x82\x1fz'", "\x1fz", ""},
        KeyStringCase{"'\x82'", "", ""},
        KeyStringCase{"'abc", "", nullptr},
        KeyStringCase{"'ab\\", "", nullptr},
        KeyStringCase{"'ab^", "", nullptr},
        KeyStringCase{"'ab\x82", "", nullptr}),
    keys_key_string_name);

TEST_F(KeysDefinition, FunctionKeyEntriesByteForByte) {
    EXPECT_EQ(f("1 'Date' 'dir^M' x"), " x");
    EXPECT_EQ(entry(0, 16), "\xfe" "Date " "dir\r\0\0\0\0\0\0"s);
    f("2 'ABCDEFG','xyz'");
    EXPECT_EQ(entry(16, 16), "\xfe" "ABCDE" "xyz\0\0\0\0\0\0\0"s);
    f("3 'AB' 'abcdefghi'");
    EXPECT_EQ(entry(32, 16), "\xfe" "AB   " "abcdefghi\0"s);
    f("10 'abcd\x82\xa0' 'abcdefg\x82\xa0'");  // the label cut before a double-byte character
    EXPECT_EQ(entry(144, 16), "\xfe" "abcd " "abcdefg\x82\xa0\0"s);
    f("11 '' 'a^@b'");
    EXPECT_EQ(entry(160, 16), "\xfe" "     " "a\0b\0\0\0\0\0\0\0"s);
    f("20 'Last' 'z'");
    EXPECT_EQ(entry(304, 16), "\xfe" "Last " "z\0\0\0\0\0\0\0\0\0"s);
    EXPECT_STREQ(fkey_entry_string(0), "dir\r");
    EXPECT_STREQ(fkey_entry_string(10), "a");
    EXPECT_STREQ(fkey_entry_string(19), "z");
    EXPECT_STREQ(fkey_entry_string(5), "");
}

TEST_F(KeysDefinition, RedefiningAnEntryLeavesNothingOfTheOldOne) {
    f("4 'Long1' 'abcdefghi'");
    f("4 'S' 'x'");
    EXPECT_EQ(entry(48, 16), "\xfe" "S    " "x\0\0\0\0\0\0\0\0\0"s);
}

TEST_F(KeysDefinition, EditingKeyEntries) {
    f("21 'abcde'");
    EXPECT_EQ(entry(FKEY_EDIT_BASE, 6), "abcde\0"s);
    f("25\t'^E'");
    EXPECT_EQ(entry(FKEY_EDIT_BASE + FK_UP * 6, 6), "\x05\0\0\0\0\0"s);
    f("31 'a\x82\xa0\x82\xa0'");
    EXPECT_EQ(entry(FKEY_EDIT_BASE + FK_SHIFT_HOME_CLR * 6, 6), "a\x82\xa0\x82\xa0\0"s);
    EXPECT_STREQ(fkey_entry_string(20 + FK_SHIFT_HOME_CLR), "a\x82\xa0\x82\xa0");
    // Nothing outside the editing entries moved.
    for (int i = 0; i < FKEY_EDIT_BASE; ++i) ASSERT_EQ(fkey_table[i], 0) << i;
}

TEST_F(KeysDefinition, TerminalStringsKeepTwelveBytes) {
    f("100 '^[[0m'");
    EXPECT_STREQ(term_strings[TS_END], "\x1b[0m");
    f("107 '\\033[2J\\x1b[1;1H'");
    EXPECT_STREQ(term_strings[TS_CLEAR], "\x1b[2J\x1b[1;1H");
    f("105 'abcdefghijklmno'");
    EXPECT_STREQ(term_strings[TS_CURSOR_ON], "abcdefghijkl");
    f("106 'abcdefghijk\x82\xa0'");
    EXPECT_STREQ(term_strings[TS_CURSOR_OFF], "abcdefghijk");
    f("103 ''");
    EXPECT_STREQ(term_strings[TS_REVERSE], "");
    EXPECT_STREQ(term_strings[TS_UNDERLINE], "\x1b[4m");  // untouched
    for (int i = 0; i < FKEY_TABLE_SIZE; ++i) ASSERT_EQ(fkey_table[i], 0) << i;
}

}  // namespace
