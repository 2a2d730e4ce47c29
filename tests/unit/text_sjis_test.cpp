// Shift-JIS character classes and the routines that never split a
// double-byte character.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "text/sjis.h"

namespace {

// The class bits every byte must carry, from the byte ranges.
unsigned char expected_class(int b) {
    unsigned char v = 0;
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) v |= CC_LEAD;
    if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC)) v |= CC_TRAIL;
    if ((b >= 0x20 && b <= 0x7E) || (b >= 0xA0 && b <= 0xDF)) v |= CC_PRINT;
    if (b <= 0x1F) v |= CC_CONTROL;
    if ((b >= 0x40 && b <= 0x5F) || (b >= 0x61 && b <= 0x7A)) v |= CC_CTRL_LETTER;
    if (b >= 0x41 && b <= 0x5A) v |= CC_UPPER;
    if (b >= 0x61 && b <= 0x7A) v |= CC_LOWER;
    if (b >= 0x30 && b <= 0x39) v |= CC_DIGIT;
    return v;
}

TEST(ModelSjisClass, EveryByteHasTheBitsOfItsRanges) {
    for (int b = 0; b < 256; ++b) EXPECT_EQ(char_class[b], expected_class(b)) << "byte " << std::hex << b;
}

TEST(ModelSjisClass, FoldingAndControlLettersTouchOnlyAsciiLetters) {
    EXPECT_EQ(fold_upper('a'), 'A');
    EXPECT_EQ(fold_upper('{'), '{');
    EXPECT_EQ(fold_upper('\x82'), '\x82');
    EXPECT_EQ(fold_lower('Z'), 'z');
    EXPECT_EQ(fold_lower('@'), '@');
    EXPECT_EQ(control_of('a'), '\x01');
    EXPECT_EQ(control_of('A'), '\x01');
    EXPECT_EQ(control_of('@'), '\x00');
    EXPECT_EQ(control_of('_'), '\x1F');
    EXPECT_FALSE(is_letter('5'));
    EXPECT_TRUE(is_letter('q'));
}

struct ByteTypeCase {
    const char* text;
    int index;
    int expected;
};

TEST(ModelSjisByteType, LooksOnlyBackwards) {
    const std::vector<ByteTypeCase> cases = {
        {"\x82\xA0" "a", -1, -1},
        {"\x82\xA0" "a", 0, 1},
        {"\x82\xA0" "a", 1, 2},
        {"\x82\xA0" "a", 2, 0},
        // Second bytes inside the lead range.
        {"\x88\x9F\x88\x9F", 0, 1},
        {"\x88\x9F\x88\x9F", 1, 2},
        {"\x88\x9F\x88\x9F", 2, 1},
        {"\x88\x9F\x88\x9F", 3, 2},
        // A trail-capable ASCII byte after an ASCII byte is single.
        {"aA", 1, 0},
        // A byte without the trail bit is single even after a lead byte.
        {"\x82" "0", 1, 0},
        {"\x81\x40", 1, 2},
        // Half-width kana are single bytes and never lead.
        {"\xB1\xB2", 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sjis_byte_type(c.text, c.index), c.expected) << "index " << c.index << " of " << c.text;
}

struct CutCase {
    const char* text;
    int n;
    const char* truncated;  // sjis_truncate
    const char* copied;     // sjis_copy
};

TEST(ModelSjisCut, TruncateAndCopyNeverSplitACharacter) {
    const std::vector<CutCase> cases = {
        {"abcdef", 0, "", ""},
        {"abc", 5, "abc", "abc"},
        {"abc", 3, "abc", "abc"},
        {"abcdef", 3, "abc", "abc"},
        // Fifth byte begins a double-byte character: four bytes stay.
        {"abcd\x82\xA0", 5, "abcd", "abcd"},
        // Sixth byte begins one: five bytes stay.
        {"abcde\x82\xA0", 5, "abcde", "abcde"},
        {"\x82\xA0", 1, "", ""},
        {"\x82\xA0\x82\xA2", 4, "\x82\xA0\x82\xA2", "\x82\xA0\x82\xA2"},
        {"\x82\xA0\x82\xA2", 3, "\x82\xA0", "\x82\xA0"},
        // A lone lead byte at the end: kept by truncation, left out by copy.
        {"ab\x82", 10, "ab\x82", "ab"},
        // A lead byte followed by a non-trail byte ends the text there.
        {"a\x82" "0z", 10, "a\x82", "a"},
        {"", 4, "", ""},
    };
    for (const auto& c : cases) {
        std::string buffer = c.text;
        buffer.push_back('\0');
        sjis_truncate(buffer.data(), c.n);
        EXPECT_STREQ(buffer.c_str(), c.truncated) << c.text << " n=" << c.n;

        std::vector<char> dest(static_cast<std::size_t>(c.n) + 1, '#');
        int count = sjis_copy(dest.data(), c.text, c.n);
        EXPECT_STREQ(dest.data(), c.copied) << c.text << " n=" << c.n;
        EXPECT_EQ(count, static_cast<int>(std::strlen(c.copied)));
    }
}

struct SpanCase {
    std::string src;  // may hold NULs; one byte of slack follows
    int length;
    int capacity;
    std::string expected;
};

TEST(ModelSjisCut, SpanCopyKeepsNulsAndWholeCharacters) {
    const std::vector<SpanCase> cases = {
        {std::string("a\0b", 3), 3, 10, std::string("a\0b", 3)},
        {"abcdef", 6, 4, "abcd"},
        {"ab\x82\xA0", 4, 3, "ab"},
        // A character starting at length - 1 is copied whole when it fits.
        {"ab\x82\xA0", 3, 10, "ab\x82\xA0"},
        {"ab\x82\xA0", 3, 3, "ab"},
        {"ab\x82" "0", 4, 10, "ab"},
        {"abc", 0, 10, ""},
    };
    for (const auto& c : cases) {
        std::string src = c.src + '\0';
        std::vector<char> dest(static_cast<std::size_t>(c.capacity) + 1, '#');
        sjis_copy_span(dest.data(), src.data(), c.length, c.capacity);
        std::size_t n = c.expected.size();
        EXPECT_EQ(std::string(dest.data(), n), c.expected) << "length " << c.length << " capacity " << c.capacity;
        EXPECT_EQ(dest[n], '\0');
    }
}

TEST(ModelSjisCut, CutLengthKeepsLoneLeadBytesAndWholePairs) {
    struct Case {
        const char* text;
        int max;
        int expected;
    } cases[] = {
        {"abcdef", 4, 4},
        {"ab\x82\xA0", 3, 2},    // the pair does not fit
        {"ab\x82\xA0", 4, 4},
        {"a\x81!b", 10, 4},       // a lone lead byte is a byte of its own
        {"ab\x82", 10, 3},
        {"", 5, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(sjis_cut_length(c.text, c.max), c.expected) << c.text;
}

struct CompareCase {
    const char* a;
    const char* b;
    int n;
    bool equal;
};

TEST(ModelSjisCompare, FoldsSingleByteLettersOnly) {
    const std::vector<CompareCase> cases = {
        {"abc", "ABD", 2, true},
        {"abc", "ABD", 3, false},
        {"abc", "ABC", 10, true},
        {"abc", "abcd", 10, false},
        {"abcd", "abc", 10, false},
        {"", "", 5, true},
        {"x", "y", 0, true},
        {"\x82\x61", "\x82\x41", 2, false},
        {"\x82\x61", "\x82\x61", 2, true},
        // The count runs out between the two bytes of a character.
        {"\x82\x61", "\x82\x41", 1, true},
        {"[", "{", 1, false},
        {"\x82\xA0Q", "\x82\xA0q", 3, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sjis_strnicmp(c.a, c.b, c.n) == 0, c.equal) << c.a << " vs " << c.b << " n=" << c.n;
    EXPECT_GT(sjis_strnicmp("abd", "abc", 3), 0);
    EXPECT_LT(sjis_strnicmp("\x82\xA0", "\x83\xA0", 2), 0);
}

struct SearchCase {
    const char* text;
    const char* pattern;
    int exact;   // position found by sjis_strstr, -1 none
    int folded;  // position found by sjis_stristr, -1 none
};

TEST(ModelSjisSearch, FindsPatternsAtCharacterBoundariesOnly) {
    const std::vector<SearchCase> cases = {
        {"xa", "A", -1, 1},
        {"xA", "A", 1, 1},
        {"\x83\x41", "A", -1, -1},  // second byte 0x41 is not a match
        {"\x83\x41" "A", "A", 2, 2},
        {"", "", -1, -1},
        {"abc", "", 0, 0},
        {"abc", "abcd", -1, -1},
        {"abcabc", "ca", 2, 2},
        {"a\x82\xA0\x82\xA2", "\x82\xA2", 3, 3},
        // 0x88 0x9F 0x88 0x9F: the pattern 0x9F 0x88 straddles two characters.
        {"\x88\x9F\x88\x9F", "\x9F\x88", -1, -1},
        {"HeLLo", "ll", -1, 2},
        // A lone lead byte before the end is stepped over without overrun.
        {"ab\x82", "z", -1, -1},
    };
    for (const auto& c : cases) {
        const char* exact = sjis_strstr(c.text, c.pattern);
        const char* folded = sjis_stristr(c.text, c.pattern);
        EXPECT_EQ(exact ? exact - c.text : -1, c.exact) << c.text << " / " << c.pattern;
        EXPECT_EQ(folded ? folded - c.text : -1, c.folded) << c.text << " / " << c.pattern;
    }
}

}  // namespace
