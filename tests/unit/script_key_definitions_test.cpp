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
#include "terminal/input_events.h"
#include "terminal/key_service.h"
#include "terminal/terminal_strings.h"
#include "tests/param_name.h"
#include "tests/unit/test_form.h"

namespace {

// Tail of the contexts of errors 25 and 26, in Shift-JIS bytes. A case puts the first character
// that found no slot in front of it, and the compiler joins the adjacent literals into one string.
#define BEYOND "'\x88\xc8\x8d\x7e)"                // "'以降)"
// Head of the contexts that name a key number, also in Shift-JIS. The case adds the number and the
// closing parenthesis, as in KEY_NUMBER "32)".
#define KEY_NUMBER " (\x83\x4c\x81\x5b\x94\xd4\x8d\x86 "  // " (キー番号 "

// Fixture for definitions that write into global state: the key maps in form().keys, the bytes of
// fkey_table and the strings in term_strings. The helpers k and f run one definition and hand back
// the unread text, so a test can check both the stored result and where reading stopped.
class KeysDefinition : public ::testing::Test {
protected:
    // fkey_table and term_strings are reached without going through the form, so new_form is
    // followed by a reset for each of them. Several tests count on this start, for example those
    // that expect fkey_table to be all zero.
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
            // Starts at head->next because the two heads are members of the form, and only the
            // maps linked behind them were allocated. The next pointer is read before model_free,
            // since the map may not be touched afterwards.
            for (KeyMap* map = head->next; map;) {
                KeyMap* next = map->next;
                model_free(map);
                map = next;
            }
        }
    }

    // Reads the text after the letter k; returns what is left after it.
    std::string k(const char* text) {
        // Working space for the reader, valid only during this call. The std::string result copies
        // the rest before the buffer goes away.
        char scratch[256];
        const char* rest = read_key_definition(form().keys, text, scratch);
        return rest;
    }
    std::string f(const char* text) {
        char scratch[256];
        const char* rest = read_function_key_definition(text, scratch);
        return rest;
    }
    // Copies by size and not up to a NUL, so the padding and any NUL inside a key string take part
    // in the comparison. Function key n, from 1 to 20, starts at (n - 1) * 16; the editing keys
    // follow from FKEY_EDIT_BASE in steps of 6.
    std::string entry(int offset, int size) {
        return std::string(reinterpret_cast<const char*>(fkey_table) + offset, size);
    }
};

// Counts from zero and leaves out the head: nth(head, 0) is the first map added by a definition.
// Gives nullptr when the list is shorter, which the tests use to see that a map is there at all.
KeyMap* nth(KeyMap* head, int n) {
    KeyMap* map = head->next;
    while (map && n-- > 0) map = map->next;
    return map;
}

// A slot holding 0 counts as unbound, so a slot bound to ^@ would not be counted either.
int mapped(const KeyMap* map) {
    int n = 0;
    for (int key : map->keys) n += key != 0;
    return n;
}

TEST_F(KeysDefinition, DefaultMapSlotsFromTheOffset) {
    // Copy of the default bindings, needed to show that a plain k changes only the slots it names.
    // Q goes to slot 5 as 0x51 - 0x40 = 0x11, and S to slot 6 as 0x13.
    int before[CMD_SLOTS];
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
    // Eight characters fill slots 0 to 7. Each gives its control code, the low five bits of the
    // letter: a and A are both 0x01, z is 0x1A, and @ is 0x00.
    EXPECT_EQ(k("@a[\\]^_z"), "");
    const unsigned char want[] = {0x00, 0x01, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x1A};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(form().keys.default_map.keys[i], want[i]) << i;
    // A tab ends the letters just as a blank does, so "next" is not read as bindings. x lands in
    // slot 24 and y in slot 25.
    k("24 xy\tnext");
    EXPECT_EQ(form().keys.default_map.keys[CMD_DELETE_TO_END], 0x18);
    EXPECT_EQ(form().keys.default_map.keys[CMD_DELETE_TO_START], 0x19);
    // No blank is needed between the offset and the first letter.
    k("26Z");
    EXPECT_EQ(form().keys.default_map.keys[26], 0x1A);
    k("27NP");  // Home and End
    EXPECT_EQ(form().keys.default_map.keys[CMD_START], 0x0E);
    EXPECT_EQ(form().keys.default_map.keys[CMD_END], 0x10);
    k("29 I");  // completion
    EXPECT_EQ(form().keys.default_map.keys[CMD_COMPLETE], 0x09);
    // Slots are filled by position, whatever the name suggests: the first name goes to slot 30,
    // CMD_PAGE_UP, and the second to slot 31, so the two page keys end up crossed.
    k("30 <pgdn><pgup>");  // the page moves, the last slots
    EXPECT_EQ(form().keys.default_map.keys[CMD_PAGE_UP], KEY_PC_PAGE_DOWN);
    EXPECT_EQ(form().keys.default_map.keys[CMD_PAGE_DOWN], KEY_PC_PAGE_UP);
}

// Key names in angle brackets, among control letters, one slot each: the
// keys a terminal sends with their modifiers; ctrl with a letter is the
// letter's control key, as the old notation has it.
TEST_F(KeysDefinition, KeyNamesBindWhatATerminalSends) {
    struct Case {
        const char* text;
        int key;
    };
    // Modifiers may come in either order and in either case. Shift on a letter with Alt turns into
    // the capital letter, so <A-S-x> equals <A-X>, while on keys such as Tab it stays a modifier.
    // Ctrl on a letter becomes the control code, 0x18 for x, and Alt is then added to that code;
    // on 1, which has no such code, Ctrl remains a modifier. In <A--> the second hyphen is the key
    // itself.
    const Case cases[] = {
        {"<Up>", KEY_PC_UP},
        {"<c-left>", key_code(KEY_PC_LEFT, MOD_CTRL)},
        {"<C-S-Right>", key_code(KEY_PC_RIGHT, MOD_CTRL | MOD_SHIFT)},
        {"<S-C-Right>", key_code(KEY_PC_RIGHT, MOD_CTRL | MOD_SHIFT)},
        {"<PgUp>", KEY_PC_PAGE_UP},
        {"<PgDn>", KEY_PC_PAGE_DOWN},
        {"<Home>", KEY_PC_HOME},
        {"<End>", KEY_PC_END},
        {"<Ins>", KEY_PC_INSERT},
        {"<Delete>", key_code(KEY_PC_DELETE, 0)},
        {"<F1>", KEY_PC_F1},
        {"<S-F12>", key_code(KEY_PC_F12, MOD_SHIFT)},
        {"<A-x>", key_code('x', MOD_ALT)},
        {"<M-x>", key_code('x', MOD_ALT)},
        {"<A-S-x>", key_code('X', MOD_ALT)},
        {"<A-X>", key_code('X', MOD_ALT)},
        {"<C-A-x>", key_code(0x18, MOD_ALT)},
        {"<A-->", key_code('-', MOD_ALT)},
        {"<C-x>", 0x18},
        {"<C-[>", 0x1B},
        {"<Esc>", 0x1B},
        {"<A-Esc>", key_code(0x1B, MOD_ALT)},
        {"<S-Tab>", key_code(0x09, MOD_SHIFT)},
        {"<S-Enter>", key_code(0x0D, MOD_SHIFT)},
        {"<C-Backspace>", key_code(0x08, MOD_CTRL)},
        {"<C-Space>", 0x00},
        {"<C-1>", key_code('1', MOD_CTRL)},
    };
    for (const Case& c : cases) {
        // Each round binds slot 10 anew, over the key of the round before. The returned comment
        // shows that reading stopped right behind the closing bracket.
        std::string text = std::string("10 ") + c.text + " # comment";
        EXPECT_EQ(k(text.c_str()), " # comment") << c.text;
        EXPECT_EQ(form().keys.default_map.keys[CMD_WORD_LEFT], c.key) << c.text;
    }
    // A name takes one slot like a letter: S goes to slot 8, Alt-f to slot 9 and D to slot 10.
    // find_command then leads from the key back to its slot number.
    k("+ 8 S<A-f>D");
    KeyMap* extra = nth(&form().keys.default_map, 0);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->keys[8], 0x13);
    EXPECT_EQ(extra->keys[9], key_code('f', MOD_ALT));
    EXPECT_EQ(extra->keys[10], 0x04);
    EXPECT_EQ(find_command(extra, key_code('f', MOD_ALT)), 9);
}

// F <key> 'string': a key that is no text types the string, before what
// its entry types; set again, it types the new one.
TEST_F(KeysDefinition, NamedKeyStrings) {
    EXPECT_EQ(f("<C-Left> 'abc' rest"), " rest");
    // The string may follow the closing bracket without a blank.
    EXPECT_EQ(f("<A-x>'dir^M'"), "");
    f("<Up> 'u'");
    // Replaces 'u'. The stored string ends at the NUL that ^@ produces, so of v^@w only v is kept.
    f("<Up> 'v^@w'");
    ASSERT_NE(fkey_named_string(key_code(KEY_PC_LEFT, MOD_CTRL)), nullptr);
    EXPECT_EQ(*fkey_named_string(key_code(KEY_PC_LEFT, MOD_CTRL)), "abc");
    EXPECT_EQ(*fkey_named_string(key_code('x', MOD_ALT)), "dir\r");
    EXPECT_EQ(*fkey_named_string(KEY_PC_UP), "v");
    // The modifiers are part of the key: a string for <C-Left> gives plain Left none.
    EXPECT_EQ(fkey_named_string(KEY_PC_LEFT), nullptr);
    // With no map binding the key yet, its meaning is the bytes of the string. Once slot 4 is
    // bound to Up below, the same lookup gives the command instead, although the string is still
    // defined.
    EXPECT_EQ(command_key_meaning(form().keys, KEY_PC_UP).bytes, "v");
    k("4 <Up>");  // a binding of the maps comes first
    EXPECT_EQ(command_key_meaning(form().keys, KEY_PC_UP).code, CMD_PREV_FIELD);
    reset_function_keys();
    EXPECT_EQ(fkey_named_string(KEY_PC_UP), nullptr);
}

TEST_F(KeysDefinition, ExtraMapsAreAppendedInOrderAndStartEmpty) {
    // Each + form makes a map of its own at the end of the list, so the order of the definitions
    // is the order of the maps. The counts of 1 below show that a new map does not inherit the
    // default bindings.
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
    // Unlike the letters of the other forms, the characters in quotes are stored as they are: s
    // stays 's' and does not become 0x13. Only the prefix letter turns into a control code, Q into
    // 0x11 and k into 0x0B.
    EXPECT_EQ(k("=Q 8 'sd' -l"), " -l");
    // Neither the offset nor the blanks are required; without an offset the string starts at slot
    // 0.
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
    // A repeated prefix adds a second map and leaves the first in place; the two are not merged.
    k("=Q 'x'");
    EXPECT_EQ(nth(&form().keys.prefix_maps, 0)->prefix, 0x11);
    EXPECT_EQ(nth(&form().keys.prefix_maps, 1)->prefix, 0x11);
    EXPECT_EQ(nth(&form().keys.prefix_maps, 1)->keys[0], 'x');
}

TEST_F(KeysDefinition, PrefixStringMayFillUpToTheLastSlot) {
    // Double quotes work like single ones. Each ^ pair is one byte and so takes one slot: ^M goes
    // to slot 28 and ^[ to slot 29.
    k("=Q 28 \"^M^[\"");
    KeyMap* map = nth(&form().keys.prefix_maps, 0);
    EXPECT_EQ(map->keys[28], 0x0D);
    EXPECT_EQ(map->keys[29], 0x1B);
}

// The text is what follows the letter. The context must match exactly, and an empty one means that
// the error gives no detail.
struct ErrorCase {
    char letter;  // k or F
    const char* text;
    int number;
    const char* context;
};

class KeysDefinitionError : public KeysDefinition, public ::testing::WithParamInterface<ErrorCase> {};

// Errors leave the readers as a ProgramExit exception that carries only the exit status. The
// number and the context are in error_record, which is why they are checked after the catch block.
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

// GoogleTest takes only letters, digits and underscores in a test name and wants each name once
// per suite, so the raw text goes through param_name along with its index.
std::string keys_definition_error_name(const ::testing::TestParamInfo<ErrorCase>& info) {
    return param_name(std::string(1, info.param.letter) + " " + info.param.text, info.index);
}

// The numbers 0, 32, 99 and 108 lie just outside the accepted key numbers, 1 to 31 and 100 to 107.
// A map has slots 0 to 31: in "=Q 30 'abc'" a and b take 30 and 31, and c is reported. From slot
// 20, the letters A to L fill the map and M is one too many. An offset of 32 is error 30 after a
// prefix and 33 otherwise. The key string 'a^@b^@c^@d^@e^@' has ten bytes, one above the limit of
// nine.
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
        ErrorCase{'k', "=Q 30 'abc'", 25, " (`c" BEYOND},
        ErrorCase{'k', "=Q 31 '^Mz'", 25, " (`z" BEYOND},
        ErrorCase{'k', "31 AB", 26, " (`B" BEYOND},
        ErrorCase{'k', "+ 20 ABCDEFGHIJKLM", 26, " (`M" BEYOND},
        ErrorCase{'k', "5 Q1", 27, " (`1')"},
        ErrorCase{'k', "5 \x82", 27, " (`\x82')"},  // a lead byte alone
        ErrorCase{'k', "+ -", 27, " (`-')"},
        ErrorCase{'k', "=", 28, ""},
        ErrorCase{'k', "=1 'x'", 29, " (`1')"},
        ErrorCase{'k', "= Q 'x'", 29, " (` ')"},
        ErrorCase{'k', "=Q 32 'x'", 30, ""},
        ErrorCase{'k', "=Q 3 x", 31, ""},
        ErrorCase{'k', "=Q 3", 31, ""},
        ErrorCase{'k', "=Q 'abc", 32, ""},
        ErrorCase{'k', "32 A", 33, ""},
        ErrorCase{'k', "+32 A", 33, ""},
        ErrorCase{'k', "", 34, ""},
        ErrorCase{'k', " 5 ", 34, ""},
        ErrorCase{'k', "+", 34, ""},
        ErrorCase{'k', "=Q '\\400'", 102, " (\\400)"},
        ErrorCase{'F', "1 'L' 'a\\777'", 102, " (\\777)"},
        ErrorCase{'k', "=Q '^1'", 104, " (^1)"},
        ErrorCase{'F', "21 'x^ '", 104, " (^ )"},
        ErrorCase{'F', "21 '^\x82\x40'", 104, " (^\x82)"},
        // Key names that name no key a terminal sends in a form, or text.
        ErrorCase{'k', "5 <Foo>", 115, " (`<Foo>')"},
        ErrorCase{'k', "5 <F13>", 115, " (`<F13>')"},
        ErrorCase{'k', "5 <F0>", 115, " (`<F0>')"},
        ErrorCase{'k', "5 <x>", 115, " (`<x>')"},
        ErrorCase{'k', "5 <S-x>", 115, " (`<S-x>')"},
        ErrorCase{'k', "5 <Space>", 115, " (`<Space>')"},
        ErrorCase{'k', "5 <C-\x82\xa0>", 115, " (`<C-\x82\xa0>')"},
        ErrorCase{'k', "5 <>", 115, " (`<>')"},
        ErrorCase{'k', "5 <A-x", 115, " (`<A-x')"},
        ErrorCase{'k', "5 <Up", 115, " (`<Up')"},
        ErrorCase{'k', "31 A<Up>", 26, " (`<" BEYOND},
        ErrorCase{'F', "<C-a> 'x'", 115, " (`<C-a>')"},
        ErrorCase{'F', "<Enter> 'x'", 115, " (`<Enter>')"},
        ErrorCase{'F', "<A-x> x", 23, ""},
        ErrorCase{'F', "<A-x> 'x", 24, ""}),
    keys_definition_error_name);

// The expected bytes are a std::string because some contain NULs, which a plain C string would cut
// short.
struct KeyStringCase {
    const char* text;
    std::string bytes;
    const char* rest;  // nullptr: not closed
};

class KeysKeyString : public ::testing::TestWithParam<KeyStringCase> {};

TEST_P(KeysKeyString, ReadsBytesAndLength) {
    const KeyStringCase& c = GetParam();
    char dest[256];
    // Filled with a nonzero byte so that the check for the closing NUL cannot succeed on leftover
    // zeros. The length starts at -1 for the same reason: a value never written would show.
    std::memset(dest, 0x55, sizeof dest);
    int length = -1;
    const char* rest = read_key_string(dest, c.text, length);
    // An unclosed string is reported only by the null result; the buffer and the length are not
    // looked at then.
    if (!c.rest) {
        EXPECT_EQ(rest, nullptr) << c.text;
        return;
    }
    ASSERT_NE(rest, nullptr) << c.text;
    EXPECT_STREQ(rest, c.rest) << c.text;
    // Must stop the test on a mismatch, because the next line builds a string from that many bytes
    // of dest. The closing NUL is not part of the length.
    ASSERT_EQ(length, static_cast<int>(c.bytes.size())) << c.text;
    EXPECT_EQ(std::string(dest, length), c.bytes) << c.text;
    EXPECT_EQ(dest[length], '\0') << c.text;
}

using namespace std::string_literals;

std::string keys_key_string_name(const ::testing::TestParamInfo<KeyStringCase>& info) {
    return param_name(info.param.text, info.index);
}

// An octal escape takes at most three digits: \1234 is \123, the letter S, followed by 4. A hex
// escape takes at most two, and without a digit it is just the letter x. Other escaped characters
// stand for themselves, so \n is n and not a line end. A Shift-JIS lead byte without a valid
// second byte is dropped, and the byte after it keeps its meaning; this is how the quote in
// 'a\x82'b still closes the string.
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
    // An entry is 16 bytes: 0xFE, five label bytes padded with blanks, and ten string bytes padded
    // with NULs.
    EXPECT_EQ(f("1 'Date' 'dir^M' x"), " x");
    EXPECT_EQ(entry(0, 16), "\xfe" "Date " "dir\r\0\0\0\0\0\0"s);
    // The label is cut to five bytes without an error, and a comma may separate the two strings.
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
    // The table keeps all of a^@b, but reading the entry as a C string stops at the NUL. The index
    // counts from zero, so key 11 is entry 10.
    EXPECT_STREQ(fkey_entry_string(10), "a");
    EXPECT_STREQ(fkey_entry_string(19), "z");
    EXPECT_STREQ(fkey_entry_string(5), "");
}

TEST_F(KeysDefinition, RedefiningAnEntryLeavesNothingOfTheOldOne) {
    // Label and string are both as long as they can be, so a shorter second definition would leave
    // old bytes behind if the entry were not padded again to its end.
    f("4 'Long1' 'abcdefghi'");
    f("4 'S' 'x'");
    EXPECT_EQ(entry(48, 16), "\xfe" "S    " "x\0\0\0\0\0\0\0\0\0"s);
}

TEST_F(KeysDefinition, EditingKeyEntries) {
    // An editing key has six bytes, up to five of the string and a NUL. Key n sits at index n -
    // 21: key 25 is FK_UP and key 31 is FK_SHIFT_HOME_CLR.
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
    // Numbers 100 to 107 address the terminal strings, and these take one string with no label.
    f("100 '^[[0m'");
    EXPECT_STREQ(term_strings[TS_END], "\x1b[0m");
    f("107 '\\033[2J\\x1b[1;1H'");
    EXPECT_STREQ(term_strings[TS_CLEAR], "\x1b[2J\x1b[1;1H");
    // Too long a string is cut here and raises no error, unlike a function key's. Of fifteen
    // letters twelve remain.
    f("105 'abcdefghijklmno'");
    EXPECT_STREQ(term_strings[TS_CURSOR_ON], "abcdefghijkl");
    // Eleven letters and a two-byte character make 13 bytes. Cutting at twelve would split the
    // character, so it is left out whole.
    f("106 'abcdefghijk\x82\xa0'");
    EXPECT_STREQ(term_strings[TS_CURSOR_OFF], "abcdefghijk");
    f("103 ''");
    EXPECT_STREQ(term_strings[TS_REVERSE], "");
    EXPECT_STREQ(term_strings[TS_UNDERLINE], "\x1b[4m");  // untouched
    for (int i = 0; i < FKEY_TABLE_SIZE; ++i) ASSERT_EQ(fkey_table[i], 0) << i;
}

}  // namespace
