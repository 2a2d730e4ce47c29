#include "platform/locale_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

class CodecTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(codec_select("UTF-8")); }
    void TearDown() override { codec_reset(); }
};

struct TextCase {
    const char* what;
    std::string external;  // UTF-8
    std::string internal;  // Shift-JIS
};

// Texts CP932 holds: in gives the Shift-JIS bytes, out gives the UTF-8 back.
const TextCase HELD[] = {
    {"ascii and an escape sequence", "a=1 \x1b[2;3H\t~\\", "a=1 \x1b[2;3H\t~\\"},
    // 会議の予約
    {"kanji and kana", "\xE4\xBC\x9A\xE8\xAD\xB0\xE3\x81\xAE\xE4\xBA\x88\xE7\xB4\x84",
     "\x89\xEF\x8B\x63\x82\xCC\x97\x5C\x96\xF1"},
    // 表ソ能: second bytes 0x5C, no backslash
    {"second bytes 0x5C", "\xE8\xA1\xA8\xE3\x82\xBD\xE8\x83\xBD", "\x95\x5C\x83\x5C\x94\x5C"},
    // ｶﾀｶﾅ
    {"half-width katakana", "\xEF\xBD\xB6\xEF\xBE\x80\xEF\xBD\xB6\xEF\xBE\x85", "\xB6\xC0\xB6\xC5"},
    // ─○※→α①～
    {"symbols, Greek, NEC row 13, full-width tilde",
     "\xE2\x94\x80\xE2\x97\x8B\xE2\x80\xBB\xE2\x86\x92\xCE\xB1\xE2\x91\xA0\xEF\xBD\x9E",
     "\x84\x9F\x81\x9B\x81\xA6\x81\xA8\x83\xBF\x87\x40\x81\x60"},
    // 東京 between ASCII
    {"mixed", "cd /\xE6\x9D\xB1\xE4\xBA\xAC/x", "cd /\x93\x8C\x8B\x9E/x"},
};

TEST_F(CodecTest, TextsCp932HoldsConvertBothWays) {
    for (const TextCase& c : HELD) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(codec_in(c.external), c.internal);
        EXPECT_EQ(codec_out(c.internal), c.external);
    }
    EXPECT_EQ(codec_user_codes_used(), 0);
}

// The user-defined code a text got: its two bytes.
std::string code_of(const std::string& external) { return codec_in(external); }

TEST_F(CodecTest, CharactersOutsideCp932GetOneUserCodeEachAndComeBackExact) {
    const std::string e_acute = "\xC3\xA9";            // é
    const std::string emoji = "\xF0\x9F\x98\x80";      // 😀
    const std::string yen = "\xC2\xA5";                // ¥: CP932 would make it a backslash
    const std::string wave = "\xE3\x80\x9C";           // 〜: CP932 would make it ～
    const std::string em_dash = "\xE2\x80\x94";        // —: CP932 would make it ―
    // Handed out from the top of the area down.
    std::string first = code_of(e_acute);
    EXPECT_EQ(first, "\xF9\xFC");
    EXPECT_EQ(code_of(emoji), "\xF9\xFB");
    EXPECT_EQ(code_of(e_acute), first) << "the same character keeps its code";
    for (const std::string& c : {yen, wave, em_dash}) {
        std::string code = code_of(c);
        ASSERT_EQ(code.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(code[0]), 0xF9);
    }
    const std::string text = "caf" + e_acute + ".txt " + emoji + yen + wave + em_dash;
    std::string in = codec_in(text);
    EXPECT_EQ(in.size(), 3 + 2 + 5 + 2 * 4u);
    EXPECT_EQ(codec_out(in), text);
    EXPECT_EQ(codec_user_codes_used(), 5);
}

TEST_F(CodecTest, InvalidBytesGetCodesAndComeBackExact) {
    const std::string cases[] = {
        "\xFF",
        "caf\xE9.txt",            // Latin-1 é
        "\xE6\x9D",               // a character cut short
        "\xE6\x9D" "A",
        "\xC0\xAF",               // overlong /
        "\xED\xA0\x80",           // surrogate
        "\xF4\x90\x80\x80",       // above U+10FFFF
        "\x80\x80\xBF",           // stray continuation bytes
    };
    for (const std::string& c : cases) {
        std::string in = codec_in(c);
        EXPECT_NE(in, c);
        EXPECT_EQ(codec_out(in), c);
    }
    EXPECT_EQ(codec_in("\xFF"), codec_in("\xFF")) << "one code per byte value";
    EXPECT_EQ(codec_in("caf\xE9.txt").substr(0, 3), "caf");
}

TEST_F(CodecTest, ScreenPadsCharactersDrawnNarrowAndMarksWhatIsNoCharacter) {
    // ─ ambiguous, 会 wide, ｶ half-width, é a narrow user code
    std::string e_acute_code = codec_in("\xC3\xA9");
    std::string invalid_code = codec_in("\xFF");
    struct ScreenCase {
        std::string internal, narrow, wide;
    } cases[] = {
        {"\x84\x9F", "\xE2\x94\x80 ", "\xE2\x94\x80"},
        {"\x89\xEF", "\xE4\xBC\x9A", "\xE4\xBC\x9A"},
        {"\xB6", "\xEF\xBD\xB6", "\xEF\xBD\xB6"},
        {e_acute_code, "\xC3\xA9 ", "\xC3\xA9"},
        {invalid_code, "??", "??"},
        {"\x85\x40", "??", "??"},  // a code CP932 does not define
        {"\x80\xFD", "??", "??"},  // bytes that are no character
        {"\x1b[1;1H", "\x1b[1;1H", "\x1b[1;1H"},
    };
    for (const ScreenCase& c : cases) {
        codec_set_wide_terminal(false);
        EXPECT_EQ(codec_out(c.internal, CodecTarget::SCREEN), c.narrow);
        codec_set_wide_terminal(true);
        EXPECT_EQ(codec_out(c.internal, CodecTarget::SCREEN), c.wide);
    }
    // Data keeps the bytes that are no character as they are.
    EXPECT_EQ(codec_out("\x85\x40\x80"), "\x85\x40\x80");
    EXPECT_EQ(codec_out(invalid_code), "\xFF");
}

// The blanks of narrow characters wait for the end of their run of text:
// the end of the write, or a control byte (the ESC of a sequence). The
// cursor goes by the columns the terminal draws.
TEST_F(CodecTest, BlanksOfNarrowCharactersComeAtTheEndOfTheirRun) {
    const std::string zurich = "Z\xC3\xBCrich caf\xC3\xA9";  // Zürich café
    std::string internal = codec_in(zurich);
    const std::string place = "\x1b[1;20H";
    struct {
        const char* what;
        std::string internal, narrow, wide;
    } cases[] = {
        {"a run", internal, zurich + "  ", zurich},
        {"a run ended by a sequence", internal + place + "x", zurich + "  " + place + "x", zurich + place + "x"},
        {"a character between two runs", codec_in("\xC3\xA9") + "\r\n" + codec_in("\xC3\xBC"),
         "\xC3\xA9 \r\n\xC3\xBC ", "\xC3\xA9\r\n\xC3\xBC"},
        {"a double-byte character keeps its columns", "\x89\xEF" + internal, "\xE4\xBC\x9A" + zurich + "  ",
         "\xE4\xBC\x9A" + zurich},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        codec_set_wide_terminal(false);
        EXPECT_EQ(codec_out(c.internal, CodecTarget::SCREEN), c.narrow);
        codec_set_wide_terminal(true);
        EXPECT_EQ(codec_out(c.internal, CodecTarget::SCREEN), c.wide);
    }
    // A character split between two writes ends the second one's run.
    codec_set_wide_terminal(false);
    CodecEncoder encoder(CodecTarget::SCREEN);
    std::string out;
    encoder.put(internal.data(), 2, out);  // Z and the lead byte of ü
    encoder.put(internal.data() + 2, 1, out);
    encoder.put("ab", 2, out);
    EXPECT_EQ(out, "Z\xC3\xBC ab");

    // Columns drawn up to a place in the value: ü takes one of its two.
    std::size_t after_u = 3;  // Z and ü's two bytes
    EXPECT_EQ(codec_screen_columns(internal.data(), after_u), 2);
    EXPECT_EQ(codec_screen_columns(internal.data(), internal.size()), 11);
    EXPECT_EQ(codec_screen_columns("\x89\xEF" "a", 3), 3);
    codec_set_wide_terminal(true);
    EXPECT_EQ(codec_screen_columns(internal.data(), internal.size()), 13);
    codec_reset();
    EXPECT_EQ(codec_screen_columns("\x89\xEF" "a", 3), 3) << "without conversion every byte is a column";
}

// Random external bytes, mostly Japanese and ASCII, some outside CP932 and
// some invalid.
std::string random_external(std::mt19937& rng) {
    static const char* const pieces[] = {
        "a", " ", "\\", "~", "\x1b[", "\xE6\x9D\xB1", "\xE8\xA1\xA8", "\xEF\xBD\xB6", "\xE2\x94\x80",
        "\xC3\xA9", "\xF0\x9F\x98\x80", "\xC2\xA5", "\xE3\x80\x9C", "\xEE\x80\x80",
    };
    std::uniform_int_distribution<int> kind(0, 3), piece(0, std::size(pieces) - 1), byte(0, 255), count(0, 24);
    std::string s;
    for (int n = count(rng); n > 0; --n) {
        if (kind(rng) == 0) {
            char b = static_cast<char>(byte(rng));
            if (b != '\0') s += b;
        } else {
            s += pieces[piece(rng)];
        }
    }
    return s;
}

TEST_F(CodecTest, RoundTripOverRandomBytesWholeAndInPieces) {
    std::mt19937 rng(12345);
    for (int i = 0; i < 3000; ++i) {
        if (i % 200 == 0) codec_reset_user_codes();
        std::string x = random_external(rng);
        std::string in = codec_in(x);
        ASSERT_EQ(codec_out(in), x) << "case " << i;

        // The same bytes in pieces, cut anywhere (inside characters too).
        std::uniform_int_distribution<std::size_t> cut(0, x.size());
        std::size_t a = cut(rng), b = cut(rng);
        if (a > b) std::swap(a, b);
        CodecDecoder decoder;
        std::string pieced;
        decoder.put(x.data(), a, pieced);
        decoder.put(x.data() + a, b - a, pieced);
        decoder.put(x.data() + b, x.size() - b, pieced);
        decoder.finish(pieced);
        ASSERT_EQ(pieced, in) << "case " << i;

        // And the internal bytes written out in pieces, a lead byte split
        // from its second byte when the cut falls there.
        std::uniform_int_distribution<std::size_t> cut_in(0, in.size());
        std::size_t c = cut_in(rng);
        for (CodecTarget target : {CodecTarget::DATA, CodecTarget::SCREEN}) {
            CodecEncoder encoder(target);
            std::string out;
            encoder.put(in.data(), c, out);
            encoder.put(in.data() + c, in.size() - c, out);
            encoder.finish(out);
            if (target == CodecTarget::DATA) {
                ASSERT_EQ(out, codec_out(in, target)) << "case " << i;
            } else {
                // Each piece is a run of text of its own: its blanks for
                // narrow characters come at its end, so only where they
                // stand may differ from the whole.
                std::string whole = codec_out(in, target);
                ASSERT_EQ(out.size(), whole.size()) << "case " << i;
                std::erase(out, ' ');
                std::erase(whole, ' ');
                ASSERT_EQ(out, whole) << "case " << i;
            }
        }
    }
}

TEST_F(CodecTest, LeadByteSplitAcrossTwoFlushesIsConvertedWhole) {
    CodecEncoder encoder;
    std::string out;
    encoder.put("x\x95", 2, out);  // 表 cut after its lead byte
    EXPECT_EQ(out, "x");
    EXPECT_TRUE(encoder.waiting());
    encoder.put("\x5C" "y", 2, out);
    EXPECT_EQ(out, "x\xE8\xA1\xA8y");
    // A lead byte that gets no second byte is a byte of its own.
    encoder.put("\x95", 1, out);
    encoder.finish(out);
    EXPECT_EQ(out, "x\xE8\xA1\xA8y\x95");
}

TEST_F(CodecTest, FullAreaRefusesFurtherCharactersWithoutReusingCodes) {
    static int area_full_calls;
    area_full_calls = 0;
    codec_set_area_full_handler([] { ++area_full_calls; });
    // Hangul syllables: CP932 holds none of them.
    std::string all;
    for (uint32_t cp = 0xAC00; cp < 0xAC00 + 1880; ++cp) {
        char u[4] = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (cp & 0x3F)), 0};
        ASSERT_EQ(codec_in(u).size(), 2u);
        all += u;
    }
    EXPECT_EQ(codec_user_codes_used(), 1880);
    EXPECT_EQ(area_full_calls, 0);
    std::string refused = codec_in("x\xF0\x9F\x98\x80y");  // 😀
    EXPECT_EQ(refused, "xy");
    EXPECT_EQ(area_full_calls, 1);
    EXPECT_EQ(codec_refused_count(), 1);
    // Everything handed out before still means what it meant.
    EXPECT_EQ(codec_out(codec_in(all)), all);
    // A typed one is ignored.
    KeyAssembler keys;
    std::string typed;
    for (char b : std::string("\xF0\x9F\x98\x81")) keys.feed(b, typed);
    EXPECT_EQ(typed, "");
    EXPECT_EQ(area_full_calls, 1);
}

TEST_F(CodecTest, KeyAssemblerHandsOnCp932Bytes) {
    struct KeyCase {
        const char* what;
        std::string typed;
        std::string keys;
    } cases[] = {
        {"ascii", "ab", "ab"},
        {"escape sequence", "\x1b[A", "\x1b[A"},
        {"kanji", "\xE6\x9D\xB1", "\x93\x8C"},
        {"half-width katakana", "\xEF\xBD\xB6", "\xB6"},
        {"0x5C second byte", "\xE8\xA1\xA8", "\x95\x5C"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        KeyAssembler keys;
        std::string got;
        for (std::size_t i = 0; i < c.typed.size(); ++i) {
            keys.feed(c.typed[i], got);
            if (i + 1 < c.typed.size() && static_cast<unsigned char>(c.typed[i]) >= 0x80) {
                EXPECT_EQ(got, "") << "nothing before the character is whole";
            }
        }
        EXPECT_EQ(got, c.keys);
        EXPECT_FALSE(keys.waiting());
    }
    // é gets a user code; an unfinished character given up is its bytes' codes.
    KeyAssembler keys;
    std::string got;
    keys.feed('\xC3', got);
    keys.feed('\xA9', got);
    EXPECT_EQ(got, codec_in("\xC3\xA9"));
    got.clear();
    keys.feed('\xE6', got);
    EXPECT_TRUE(keys.waiting());
    keys.flush(got);
    EXPECT_EQ(codec_out(got), "\xE6");
}

TEST_F(CodecTest, FilesAreReadAsUtf8OnlyWhenValid) {
    const std::string utf8 = "format\n\xE6\x9D\xB1\xE4\xBA\xAC >1>>>\n";
    EXPECT_EQ(codec_in_file(utf8), "format\n\x93\x8C\x8B\x9E >1>>>\n");
    // 東京 in Shift-JIS is no valid UTF-8: kept as it is.
    const std::string sjis = "format\n\x93\x8C\x8B\x9E >1>>>\n";
    EXPECT_EQ(codec_in_file(sjis), sjis);
    // A Shift-JIS file's own user-defined character keeps its meaning: the
    // next character outside CP932 gets another code.
    EXPECT_EQ(codec_in_file("x\xF0\x40\xE0"), "x\xF0\x40\xE0");
    EXPECT_EQ(codec_in("\xC3\xA9"), "\xF9\xFC");
    EXPECT_EQ(codec_out("\xF0\x40"), "\xEE\x80\x80");  // U+E000
}

// The codes a run hands out never stand for a Shift-JIS file's own
// user-defined characters: one taken already (by an argument read before
// the file) gets another code in the file's text, with the file's meaning.
TEST_F(CodecTest, ShiftJisUserCodesNeverCollideWithCodesHandedOut) {
    const std::string e_acute = codec_in("\xC3\xA9");
    ASSERT_EQ(e_acute, "\xF9\xFC");
    std::string in = codec_in_file("'\xF9\xFC\x95\x5C' '\xF0\x40'");
    ASSERT_EQ(in.size(), 11u);
    const std::string own = in.substr(1, 2);
    EXPECT_NE(own, e_acute);
    EXPECT_EQ(in.substr(3), "\x95\x5C' '\xF0\x40'") << "the rest as it was";
    EXPECT_EQ(codec_out(own), "\xEE\x9D\x97") << "U+E757, what CP932 means by F9 FC";
    EXPECT_EQ(codec_out(e_acute), "\xC3\xA9");
}

// A file marked with the locale's encoding is read in it, invalid bytes and
// all, however few of its lines are valid; a mark of another encoding, or
// none, leaves the choice to the content.
TEST_F(CodecTest, EncodingMarkDecidesHowAFileIsRead) {
    const std::string latin = ">1h\t\"x\xE9y\"\n\n";
    EXPECT_EQ(codec_encoding_mark(codec_in(latin)), "# coding: UTF-8\n");
    EXPECT_EQ(codec_encoding_mark(codec_in("\xE6\x9D\xB1")), "") << "valid text needs no mark";
    const std::string marked = "# coding: UTF-8\n" + latin;
    EXPECT_EQ(codec_out(codec_in_file(marked)), marked);
    const std::string other = "# coding: EUC-JP\n" + latin;
    EXPECT_NE(codec_out(codec_in_file(other)), other);
}

// A UTF-8 history with one value holding an invalid byte stays UTF-8, and
// that byte comes back out exact; a Shift-JIS file stays Shift-JIS although
// one of its lines (half-width ﾄｰ) happens to be valid UTF-8.
TEST_F(CodecTest, MostlyUtf8FilesAreReadAsUtf8) {
    const std::string history = "\"\xE6\x9D\xB1\xE4\xBA\xAC\"\n\"r\xE9sum\xE9\"\n\"\xE4\xBC\x9A\"\n";  // 東京, résumé in Latin-1, 会
    std::string in = codec_in_file(history);
    EXPECT_EQ(in.substr(0, 6), "\"\x93\x8C\x8B\x9E\"");  // 東京
    EXPECT_EQ(codec_out(in), history);
    const std::string sjis = "\"\x93\x8C\x8B\x9E\"\n\"\xC4\xB0\"\n\"\x89\xEF\x8B\x63\"\n";  // 東京, ﾄｰ, 会議
    EXPECT_EQ(codec_in_file(sjis), sjis);
}

TEST(Utf8Valid, Table) {
    struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"\xE6\x9D\xB1", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\x93\x8C", false},
        {"\xE6\x9D", false},
        {"\xC1\xBF", false},
        {"\xE0\x9F\xBF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_valid(c.bytes), c.valid) << c.bytes;
}

TEST(CodecChoice, LocaleNamesAndCodesets) {
    struct {
        const char* locale;
        const char* codeset;
    } names[] = {
        {"en_US.UTF-8", "UTF-8"}, {"ja_JP.eucJP@x", "eucJP"}, {"ja_JP.SJIS", "SJIS"},
        {"C", ""},                {"de_DE.utf8", "utf8"},     {"POSIX", ""},
    };
    for (const auto& n : names) EXPECT_EQ(codeset_of_locale_name(n.locale), n.codeset) << n.locale;

    struct {
        const char* codeset;
        bool accepted, active;
    } sets[] = {
        {"UTF-8", true, true},      {"utf8", true, true},         {"EUC-JP", true, true},
        {"eucJP", true, true},      {"ANSI_X3.4-1968", true, false}, {"SHIFT_JIS", true, false},
        {"SJIS", true, false},      {"CP932", true, false},       {"WINDOWS-31J", true, false},
        {"", true, false},          {"NO-SUCH-SET", false, false},
    };
    for (const auto& s : sets) {
        EXPECT_EQ(codec_select(s.codeset), s.accepted) << s.codeset;
        EXPECT_EQ(codec_active(), s.active) << s.codeset;
    }
    codec_reset();
}

// Sets the locale variables for one test and puts the old ones back.
class LocaleEnvironment {
public:
    LocaleEnvironment() {
        for (const char* name : NAMES) {
            const char* value = std::getenv(name);
            saved_.emplace_back(value != nullptr, value ? value : "");
        }
    }
    ~LocaleEnvironment() {
        for (std::size_t i = 0; i < std::size(NAMES); ++i) {
            if (saved_[i].first) {
                setenv(NAMES[i], saved_[i].second.c_str(), 1);
            } else {
                unsetenv(NAMES[i]);
            }
        }
        codec_reset();
    }
    void set(const char* all, const char* ctype, const char* lang, const char* wide = "") {
        setenv("LC_ALL", all, 1);
        setenv("LC_CTYPE", ctype, 1);
        setenv("LANG", lang, 1);
        setenv("ZARVELWIDE", wide, 1);
    }

private:
    static constexpr const char* NAMES[] = {"LC_ALL", "LC_CTYPE", "LANG", "ZARVELWIDE"};
    std::vector<std::pair<bool, std::string>> saved_;
};

TEST(CodecChoice, TheLocaleInForceDecides) {
    LocaleEnvironment env;
    struct {
        const char *all, *ctype, *lang;
        const char* codeset;  // "" when nothing is converted
    } cases[] = {
        {"C.UTF-8", "", "", "UTF-8"},
        // Not installed here, but the name says the codeset.
        {"", "", "en_US.UTF-8", "UTF-8"},
        {"", "ja_JP.eucJP", "C", "eucJP"},
        {"", "de_DE.ISO-8859-15@euro", "", "ISO-8859-15"},
        {"C", "en_US.UTF-8", "en_US.UTF-8", ""},
        {"ja_JP.SJIS", "", "", ""},
        {"", "", "POSIX", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        env.set(c.all, c.ctype, c.lang);
        codec_init_from_locale();
        EXPECT_EQ(codec_codeset(), c.codeset) << c.all << "|" << c.ctype << "|" << c.lang;
        EXPECT_EQ(codec_active(), *c.codeset != '\0');
    }
    // ZARVELWIDE=1: ambiguous characters are drawn wide, no blank follows.
    env.set("C.UTF-8", "", "", "1");
    codec_init_from_locale();
    EXPECT_EQ(codec_out("\x84\x9F", CodecTarget::SCREEN), "\xE2\x94\x80");
    env.set("C.UTF-8", "", "", "");
    codec_init_from_locale();
    EXPECT_EQ(codec_out("\x84\x9F", CodecTarget::SCREEN), "\xE2\x94\x80 ");
}

TEST(CodecChoice, NoConversionPassesEveryByte) {
    codec_reset();
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(codec_in(all), all);
    EXPECT_EQ(codec_out(all, CodecTarget::SCREEN), all);
    EXPECT_EQ(codec_in_file(all), all);
    char arg[] = "caf\xE9";
    char* argv[] = {arg, nullptr};
    EXPECT_EQ(codec_arguments(1, argv), argv);
    KeyAssembler keys;
    std::string got;
    for (char b : all) keys.feed(b, got);
    EXPECT_EQ(got, all);
}

TEST(CodecEucJp, ConvertsBothWays) {
    ASSERT_TRUE(codec_select("EUC-JP"));
    // 会議 and ｶ
    EXPECT_EQ(codec_in("\xB2\xF1\xB5\xC4\x8E\xB6"), "\x89\xEF\x8B\x63\xB6");
    EXPECT_EQ(codec_out("\x89\xEF\x8B\x63\xB6"), "\xB2\xF1\xB5\xC4\x8E\xB6");
    // Invalid bytes come back exact; no padding on a terminal of this codeset.
    EXPECT_EQ(codec_out(codec_in("\xFF\xA1")), "\xFF\xA1");
    EXPECT_EQ(codec_out("\x84\x9F", CodecTarget::SCREEN), "\xA8\xA1");
    codec_reset();
}

TEST(CodecArguments, ConvertedInAndBackExact) {
    ASSERT_TRUE(codec_select("UTF-8"));
    char a0[] = "zarvel", a1[] = "caf\xC3\xA9.txt", a2[] = "bad\xFF";
    char* argv[] = {a0, a1, a2, nullptr};
    char** in = codec_arguments(3, argv);
    ASSERT_NE(in, argv);
    EXPECT_STREQ(in[0], "zarvel");
    EXPECT_EQ(std::string(in[1]).size(), 3 + 2 + 4u);
    EXPECT_EQ(codec_file_name(in[1]), a1);
    EXPECT_EQ(codec_out(in[2]), a2);
    EXPECT_EQ(in[3], nullptr);
    codec_reset();
}

}  // namespace
