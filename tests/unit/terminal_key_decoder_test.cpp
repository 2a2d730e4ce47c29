// The key decoder: terminal byte sequences in, keys out: bytes, and named
// keys with their modifiers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "terminal/key_decoder.h"
#include "tests/param_name.h"
#include "tests/unit/key_names.h"

namespace {

// One case for the decoder: the bytes a terminal sends and the keys that must come out, written as
// text so that a failure can be read directly.
struct DecodeCase {
    std::string input;
    std::string delivered;
    bool timeout = false;  // the escape delay passes after the input
    bool protocol = false;  // the keyboard protocol is on
};

// The keys delivered (key_name), a paste as <paste:its text>.
std::string decode(const DecodeCase& c, bool* left_pending = nullptr) {
    // Feeds one case to a new decoder and writes the resulting keys as text. The decoder holds
    // bytes until it can tell what they mean, so the keys are read after the last byte and the
    // possible timeout.
    KeyDecoder decoder;
    // Set before the first byte, since it changes what a sequence means: "[23~" after Esc is
    // <S-F1> without the protocol and <F11> with it.
    decoder.set_protocol(c.protocol);
    KeyQueue keys;
    // The cast matters for bytes from 0x80 up. Where char is signed they would arrive as negative
    // numbers, and negative key codes are used for marks such as those of a paste.
    for (char byte : c.input) decoder.feed(static_cast<unsigned char>(byte), keys);
    if (c.timeout) decoder.timeout(keys);
    // Asked after the timeout, because that is what settles a lone Esc. Before it, the decoder
    // would still be waiting for the rest of a sequence.
    if (left_pending) *left_pending = decoder.pending();
    std::string out;
    for (int key : keys) {
        // A paste arrives in the queue as its text between two marks. Writing the marks out shows
        // where pasted text stops and typed keys begin, as in "a<paste:b>c".
        if (key == KEY_PASTE_BEGIN) {
            out += "<paste:";
        } else if (key == KEY_PASTE_END) {
            out += ">";
        } else {
            out += key_name(key);
        }
    }
    return out;
}

class KeysDecoder : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(KeysDecoder, DeliversTheKeys) {
    const DecodeCase& c = GetParam();
    // Starts as true, so the check below also fails if decode never fills it in. No case may leave
    // bytes waiting, or they would merge with the next key pressed.
    bool left_pending = true;
    std::string out = decode(c, &left_pending);
    EXPECT_EQ(out, c.delivered) << "input " << ::testing::PrintToString(c.input);
    EXPECT_FALSE(left_pending) << "input " << ::testing::PrintToString(c.input);
}

// A macro, so that it joins the literals beside it at compile time. The join comes after escapes
// are read, so in E "b" the letter is not taken as a further hex digit of \x1b.
#define E "\x1b"

std::string keys_decoder_name(const ::testing::TestParamInfo<DecodeCase>& info) {
    // The same bytes can occur with and without a delay or the protocol, so both flags go into the
    // name. The index is passed along as well, since the input alone need not tell two cases
    // apart.
    return param_name(info.param.input + (info.param.timeout ? " then delay" : "") +
                          (info.param.protocol ? " with the protocol" : ""),
                      info.index);
}

// The number after the semicolon is 1 plus a sum of shift 1, alt 2 and control 4. In "[1;5A" 5 - 1
// = 4 is control, and in "[1;8D" 8 - 1 = 7 is the three together. Other terminals use a small last
// letter instead: "[a" is shift with Up, "Od" control with Left. A second Esc in front adds alt.
// The delete byte 0x7F is delivered as backspace, 0x08.
INSTANTIATE_TEST_SUITE_P(
    KeysCursor, KeysDecoder,
    ::testing::Values(DecodeCase{"abc\r", "abc\r"}, DecodeCase{"ab\x7f", "ab\x08"}, DecodeCase{E "[A", "<Up>"},
                      DecodeCase{E "[B", "<Down>"}, DecodeCase{E "[C", "<Right>"}, DecodeCase{E "[D", "<Left>"},
                      DecodeCase{E "OA", "<Up>"}, DecodeCase{E "OB", "<Down>"}, DecodeCase{E "OC", "<Right>"},
                      DecodeCase{E "OD", "<Left>"}, DecodeCase{E "[1;5A", "<C-Up>"},
                      DecodeCase{E "[1;2B", "<S-Down>"}, DecodeCase{E "[1;3C", "<A-Right>"},
                      DecodeCase{E "[1;8D", "<C-A-S-Left>"}, DecodeCase{E "O5D", "<C-Left>"},
                      DecodeCase{E "[a", "<S-Up>"}, DecodeCase{E "Od", "<C-Left>"},
                      DecodeCase{E E "[A", "<A-Up>"}, DecodeCase{E E "OB", "<A-Down>"},
                      DecodeCase{"x" E "[Cy" E "[D", "x<Right>y<Left>"}),
    keys_decoder_name);

// Terminals disagree on these keys, so Home is accepted as "[H", "OH", "[1~" and "[7~", and End in
// the same four manners. The modifier comes as a second number or as the closing byte: "$" for
// shift, "^" for control, "@" for both. "[Z" is the tab key with shift.
INSTANTIATE_TEST_SUITE_P(
    KeysEditing, KeysDecoder,
    ::testing::Values(DecodeCase{E "[2~", "<Ins>"}, DecodeCase{E "[3~", "<Del>"}, DecodeCase{E "[3;5~", "<C-Del>"},
                      DecodeCase{E "[5~", "<PgUp>"}, DecodeCase{E "[6~", "<PgDn>"},
                      DecodeCase{E "[5;2~", "<S-PgUp>"}, DecodeCase{E "[6;5~", "<C-PgDn>"},
                      DecodeCase{E "[H", "<Home>"}, DecodeCase{E "OH", "<Home>"}, DecodeCase{E "[1~", "<Home>"},
                      DecodeCase{E "[7~", "<Home>"}, DecodeCase{E "[1;5H", "<C-Home>"},
                      DecodeCase{E "[1;2H", "<S-Home>"}, DecodeCase{E "[1;2~", "<S-Home>"},
                      DecodeCase{E "[7$", "<S-Home>"}, DecodeCase{E "[7^", "<C-Home>"},
                      DecodeCase{E "[7@", "<C-S-Home>"}, DecodeCase{E "[F", "<End>"}, DecodeCase{E "OF", "<End>"},
                      DecodeCase{E "[4~", "<End>"}, DecodeCase{E "[8~", "<End>"},
                      DecodeCase{"a" E "[Hb" E "[Fc", "a<Home>b<End>c"}, DecodeCase{E "[Z", "<S-^I>"}),
    keys_decoder_name);

// The numbers before "~" have gaps: 11 to 15 are F1 to F5, 17 to 21 are F6 to F10. The shifted
// keys from 23 on skip 27 and 30, so 26 is F4 but 28 is F5, and 29 is F6 but 31 is F7. Arithmetic
// on the number has to allow for these gaps. In "[21;6~" 6 - 1 = 5 is shift 1 plus control 4.
INSTANTIATE_TEST_SUITE_P(
    KeysFunction, KeysDecoder,
    ::testing::Values(DecodeCase{E "OP", "<F1>"}, DecodeCase{E "OQ", "<F2>"}, DecodeCase{E "OR", "<F3>"},
                      DecodeCase{E "OS", "<F4>"}, DecodeCase{E "[11~", "<F1>"}, DecodeCase{E "[15~", "<F5>"},
                      DecodeCase{E "[17~", "<F6>"}, DecodeCase{E "[21~", "<F10>"}, DecodeCase{E "[[A", "<F1>"},
                      DecodeCase{E "[[E", "<F5>"}, DecodeCase{E "[P", "<F1>"}, DecodeCase{E "[1;5P", "<C-F1>"},
                      DecodeCase{E "[18;5~", "<C-F7>"}, DecodeCase{E "[1;2P", "<S-F1>"},
                      DecodeCase{E "O2Q", "<S-F2>"}, DecodeCase{E "[1;2S", "<S-F4>"},
                      DecodeCase{E "[15;2~", "<S-F5>"}, DecodeCase{E "[21;6~", "<C-S-F10>"},
                      // Older terminals' shifted function keys.
                      DecodeCase{E "[23~", "<S-F1>"}, DecodeCase{E "[24~", "<S-F2>"}, DecodeCase{E "[25~", "<S-F3>"},
                      DecodeCase{E "[26~", "<S-F4>"}, DecodeCase{E "[28~", "<S-F5>"}, DecodeCase{E "[29~", "<S-F6>"},
                      DecodeCase{E "[31~", "<S-F7>"}, DecodeCase{E "[34~", "<S-F10>"},
                      DecodeCase{E "[17$", "<S-F6>"}),
    keys_decoder_name);

// Escape on its own, meta keys, and sequences that mean nothing here.
INSTANTIATE_TEST_SUITE_P(
    KeysEscape, KeysDecoder,
    ::testing::Values(DecodeCase{E, E, true}, DecodeCase{"ab" E, "ab" E, true}, DecodeCase{E E, E E, true},
                      DecodeCase{E "[", "", true}, DecodeCase{E "[1;", "", true}, DecodeCase{E "O", "", true},
                      DecodeCase{E "[[", "", true}, DecodeCase{E "x", "<A-x>"}, DecodeCase{E "xy", "<A-x>y"},
                      DecodeCase{E "\r", "<A-^M>"}, DecodeCase{E "\x7f", "<A-^H>"}, DecodeCase{E E "x", E "<A-x>"},
                      DecodeCase{E "\x82\xa0", E "\x82\xa0"}, DecodeCase{E "[Zab", "<S-^I>ab"},
                      DecodeCase{E "[9~", ""}, DecodeCase{E "[22~", ""}, DecodeCase{E "[[F", ""},
                      DecodeCase{E "OM", ""}, DecodeCase{E "[1;2;3A", ""}, DecodeCase{E "[1:2A", ""},
                      DecodeCase{E "O123A", ""}, DecodeCase{E "[99999~", ""}, DecodeCase{E "[12345678u", ""},
                      DecodeCase{E "[1;9A", ""}, DecodeCase{E "[" + std::string(40, '1') + "~z", "z"},
                      DecodeCase{E "[1\x05", "\x05"}, DecodeCase{E "[" E "[A", "<Up>"},
                      DecodeCase{E "O" E, E, true}, DecodeCase{E "[A" E "[B", "<Up><Down>"},
                      // The terminal's replies, late or unasked, are dropped whole.
                      DecodeCase{E "[?1;2c", ""}, DecodeCase{E "[?62;22;52cx", "x"}, DecodeCase{E "[?1ux", "x"},
                      DecodeCase{E "[?2026;2$yx", "x"}, DecodeCase{E "[?2026;0$y", ""},
                      DecodeCase{E "[>1;4000;29c", ""}, DecodeCase{E "[1 q", ""},
                      DecodeCase{E "[?64;1;2;6;9;15;16;17;18;21;22;28;29cz", "z"}),
    keys_decoder_name);

// The key reports of the keyboard protocol: Esc, the control keys as their
// control bytes, alt with any key, the keypad, and what is no key here.
INSTANTIATE_TEST_SUITE_P(
    KeysReported, KeysDecoder,
    ::testing::Values(DecodeCase{E "[27u", E}, DecodeCase{E "[27;3u", "<A-^[>"}, DecodeCase{E "[13u", "\r"},
                      DecodeCase{E "[13;2u", "<S-^M>"}, DecodeCase{E "[9;2u", "<S-^I>"},
                      DecodeCase{E "[127u", "\x08"}, DecodeCase{E "[127;5u", "<C-^H>"},
                      DecodeCase{E "[97;5u", "\x01"}, DecodeCase{E "[113;5u", "\x11"}, DecodeCase{E "[99;5u", "\x03"},
                      DecodeCase{E "[122;5u", "\x1a"}, DecodeCase{E "[97;6u", "\x01"}, DecodeCase{E "[91;5u", E},
                      DecodeCase{E "[97;69u", "\x01"}, DecodeCase{E "[97;133u", "\x01"},
                      DecodeCase{E "[32;5u", std::string(1, '\0')}, DecodeCase{E "[97;3u", "<A-a>"},
                      DecodeCase{E "[97;4u", "<A-A>"}, DecodeCase{E "[122;7u", "<A-^Z>"},
                      DecodeCase{E "[49;3u", "<A-1>"}, DecodeCase{E "[97;5:1u", "\x01"},
                      DecodeCase{E "[97;3;97u", "<A-a>"}, DecodeCase{E "[97:65;3u", "<A-a>"},
                      DecodeCase{E "[27;5;97~", "\x01"}, DecodeCase{E "[27;3;120~", "<A-x>"},
                      DecodeCase{E "[57414u", "\r"}, DecodeCase{E "[57399u", "0"}, DecodeCase{E "[57413u", "+"},
                      DecodeCase{E "[57419;5u", "<C-Up>"}, DecodeCase{E "[57426u", "<Del>"},
                      DecodeCase{E "[1;5A", "<C-Up>"}, DecodeCase{E "[23~", "<F11>", false, true},
                      DecodeCase{E "[24;2~", "<S-F12>", false, true}, DecodeCase{E "[25~", "<S-F3>", false, true},
                      // A release, super, hyper, meta, text beyond ASCII with
                      // alt, and the keypad's begin key: nothing.
                      DecodeCase{E "[97;5:3u", ""}, DecodeCase{E "[97;9u", ""}, DecodeCase{E "[97;33u", ""},
                      DecodeCase{E "[233;3u", ""}, DecodeCase{E "[57427u", ""}, DecodeCase{E "[;5u", ""},
                      DecodeCase{E "[u", ""}, DecodeCase{E "[97;5:1:1:1u", ""}, DecodeCase{E "[1;2;3;4u", ""},
                      DecodeCase{E "[2000000u", ""}),
    keys_decoder_name);

// Pasted text: one paste, never keys; line breaks and tabs are blanks,
// other control bytes are dropped, and only the exact end bracket ends it.
INSTANTIATE_TEST_SUITE_P(
    KeysPaste, KeysDecoder,
    ::testing::Values(DecodeCase{E "[200~pasted" E "[201~", "<paste:pasted>"},
                      DecodeCase{"a" E "[200~b" E "[201~c", "a<paste:b>c"},
                      DecodeCase{E "[200~a\nb\tc" E "[201~\r", "<paste:a b c>\r"},
                      DecodeCase{E "[200~a\r\nb\rc\n\nd" E "[201~", "<paste:a b c  d>"},
                      DecodeCase{std::string(E "[200~a\x01\x7f\x1b" "b\x00" "c" E "[201~", 19), "<paste:abc>"},
                      DecodeCase{E "[200~\x82\xa0\xb1" E "[201~", "<paste:\x82\xa0\xb1>"},
                      // Escape sequences inside: text without their ESC.
                      DecodeCase{E "[200~x" E "[Ay" E "[201~", "<paste:x[Ay>"},
                      DecodeCase{E "[200~" E "[200~x" E "[201~", "<paste:[200~x>"},
                      DecodeCase{E "[200~a" E "[201" E "[201~", "<paste:a[201>"},
                      DecodeCase{E "[200~a" E E "[201~", "<paste:a>"},
                      DecodeCase{E "[200~a" E "[201;2~" E "[201~", "<paste:a[201;2~>"},
                      // After the paste the keys are keys again.
                      DecodeCase{E "[200~p" E "[201~" E "[A\r", "<paste:p><Up>\r"},
                      // Nothing to type: no paste at all.
                      DecodeCase{E "[200~" E "[201~", ""}, DecodeCase{E "[200~\r\n" E "[201~", ""},
                      // A copied line's own line break ends it; only the last one.
                      DecodeCase{E "[200~dir\n" E "[201~", "<paste:dir>"},
                      DecodeCase{E "[200~a\r\n\r\n" E "[201~", "<paste:a >"},
                      DecodeCase{E "[200~a\n\t" E "[201~", "<paste:a  >"},
                      DecodeCase{E "[200~\x05\x1b" E "[201~", ""},
                      // An end bracket alone and a bracket with a modifier mean nothing.
                      DecodeCase{E "[201~x", "x"}, DecodeCase{E "[200;2~x", "x"}, DecodeCase{E E "[200~x", "x"}),
    keys_decoder_name);

// A paste ends at its end bracket only: a pause, however long, leaves its
// line breaks text, and the keys after the bracket are keys again.
TEST(KeysDecoderPaste, APauseDoesNotEndAPaste) {
    KeyDecoder decoder;
    KeyQueue out;
    for (char c : std::string(E "[200~rm -rf x")) decoder.feed(static_cast<unsigned char>(c), out);
    // A timeout settles an unfinished escape sequence, but must not settle a paste. If it did, the
    // "\r" that follows would be taken as the Enter key and would act on half the text.
    decoder.timeout(out);
    decoder.timeout(out);
    EXPECT_TRUE(decoder.pasting());
    // More of the paste after the pause, then the first part of the end bracket. The next timeout
    // falls inside that bracket, whose bytes must be kept so that "1~" can complete it.
    for (char c : std::string("\r\x11y\r" E "[20")) decoder.feed(static_cast<unsigned char>(c), out);
    decoder.timeout(out);
    // Not even the opening mark is delivered before the end bracket has come, so a reader of the
    // queue does not see half a paste.
    EXPECT_TRUE(out.empty());
    for (char c : std::string("1~\r")) decoder.feed(static_cast<unsigned char>(c), out);
    std::string text;
    // The negative keys here are the two paste marks, shown as "|".
    for (int key : out) text += key < 0 ? "|" : std::string(1, static_cast<char>(key));
    // Of the second part, the first "\r" becomes a blank, 0x11 is dropped, and the "\r" after "y"
    // goes because it is the text's last line break. The "\r" outside the marks came after the
    // bracket and is a real key.
    EXPECT_EQ(text, "|rm -rf x y|\r");
    EXPECT_FALSE(decoder.pending());
}

TEST(KeysDecoderPaste, KeepsAtMostPasteMaxBytesAndStillWaitsForTheEnd) {
    KeyDecoder decoder;
    KeyQueue out;
    // The text fills the limit exactly, and the three line breaks go beyond it. They must neither
    // be stored nor push out an x, and the decoder still has to recognise the bracket behind them.
    std::string sent = E "[200~" + std::string(PASTE_MAX, 'x') + "\r\r\r" E "[201~";
    // Stops one byte short of the end, so that the checks below see the decoder just before the
    // bracket is complete.
    for (std::size_t i = 0; i < sent.size() - 1; ++i) decoder.feed(static_cast<unsigned char>(sent[i]), out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(decoder.pasting());
    decoder.feed('~', out);
    EXPECT_FALSE(decoder.pending());
    // The two extra entries are the marks. The opening mark takes index 0, so index PASTE_MAX is
    // the last x of the text.
    ASSERT_EQ(out.size(), PASTE_MAX + 2);
    EXPECT_EQ(out.front(), KEY_PASTE_BEGIN);
    EXPECT_EQ(out[PASTE_MAX], 'x');
    EXPECT_EQ(out.back(), KEY_PASTE_END);
}

TEST(KeysDecoderState, HoldsBytesUntilTheSequenceEnds) {
    KeyDecoder decoder;
    KeyQueue out;
    // Esc alone is ambiguous: it may be the key itself or the start of a sequence. The decoder
    // therefore reports it as pending and delivers nothing.
    decoder.feed(0x1B, out);
    EXPECT_TRUE(decoder.pending());
    decoder.feed('[', out);
    decoder.feed('1', out);
    decoder.feed(';', out);
    EXPECT_TRUE(decoder.pending());
    EXPECT_TRUE(out.empty());
    // Drops the held "Esc [ 1 ;" without delivering it. Were it still held, the "q" below would be
    // taken as the closing byte of that sequence and not come out as a key.
    decoder.reset();
    EXPECT_FALSE(decoder.pending());
    decoder.feed('q', out);
    EXPECT_EQ(out, KeyQueue{'q'});
}

// Tests decode_sequence by itself, which judges the bytes collected so far and keeps no state.
// INCOMPLETE tells the caller to wait for more, while NOTHING says that the bytes are finished but
// name no key. Esc with "x" is NOTHING here although KeyDecoder delivers <A-x>, so alt with a
// plain character is worked out by the decoder and not by this function.
TEST(KeysDecoderState, CompletenessOfSequences) {
    struct Case {
        std::string seq;
        Decoded::Kind kind;
        int key;
    } cases[] = {
        {E, Decoded::INCOMPLETE, 0},       {E "[", Decoded::INCOMPLETE, 0},
        {E "[1", Decoded::INCOMPLETE, 0},  {E "[1;5", Decoded::INCOMPLETE, 0},
        {E "[[", Decoded::INCOMPLETE, 0},  {E "O", Decoded::INCOMPLETE, 0},
        {E "O5", Decoded::INCOMPLETE, 0},  {E E, Decoded::INCOMPLETE, 0},
        {E E "[", Decoded::INCOMPLETE, 0}, {E "[?2026;2$", Decoded::INCOMPLETE, 0},
        {E "[97;5:", Decoded::INCOMPLETE, 0},
        {E "[A", Decoded::KEY, KEY_PC_UP}, {E "[6~", Decoded::KEY, KEY_PC_PAGE_DOWN},
        {E "OH", Decoded::KEY, KEY_PC_HOME}, {E "[1;2H", Decoded::KEY, key_code(KEY_PC_HOME, MOD_SHIFT)},
        {E "[21~", Decoded::KEY, KEY_PC_F1 + 9}, {E "[27u", Decoded::KEY, 0x1B},
        {E "[200~", Decoded::PASTE_BEGIN, 0}, {E "[201~", Decoded::PASTE_END, 0},
        {E "x", Decoded::NOTHING, 0},      {"x", Decoded::NOTHING, 0},
        {E "[?2026;2$y", Decoded::NOTHING, 0},
    };
    for (const Case& c : cases) {
        Decoded d = decode_sequence(c.seq);
        EXPECT_EQ(d.kind, c.kind) << ::testing::PrintToString(c.seq);
        // The key is compared for KEY alone; the 0 in the other rows only fills the field.
        // KEY_PC_F1 + 9 stands for F10, which relies on the function keys having consecutive
        // codes.
        if (d.kind == Decoded::KEY) {
            EXPECT_EQ(d.key, c.key) << ::testing::PrintToString(c.seq);
        }
    }
}

// A reply of the terminal is known as one from its start, so that the
// reader waits for its rest as long as it may take.
TEST(KeysDecoderState, AReplyBegunIsKnownAsOne) {
    KeyDecoder decoder;
    KeyQueue out;
    // The "?" after "[" is what marks a reply: key sequences do not begin that way. So the decoder
    // can tell after a few bytes, long before the closing "c".
    for (char c : std::string(E "[?62;")) decoder.feed(static_cast<unsigned char>(c), out);
    EXPECT_TRUE(decoder.reply_pending());
    decoder.feed('c', out);
    EXPECT_FALSE(decoder.pending());
    // This start is just as unfinished, but it may become a key such as "[1;5A", so it must not
    // count as a reply. Otherwise the reader would wait without end for a key that was cut off.
    for (char c : std::string(E "[1;")) decoder.feed(static_cast<unsigned char>(c), out);
    EXPECT_FALSE(decoder.reply_pending());
    // Covers both halves: the finished reply left no key behind, and the unfinished key has not
    // been delivered yet.
    EXPECT_TRUE(out.empty());
}

}  // namespace

TEST(KeysEscapeDelay, ReadsMillisecondsClampedAndFallsBackOnBadText) {
    struct Case {
        const char* text;
        int ms;
    };
    // Whole numbers from 0 up are taken and cut to 1000, including one of twenty digits that would
    // overflow a 64-bit integer. Text that is not digits throughout gives the default rather than
    // the part that can be read, so "10ms" and " 10" do not count as 10. A null pointer stands for
    // a variable that is not set, while "0" is a valid delay and must not be confused with that.
    const Case cases[] = {
        {nullptr, ESCAPE_DELAY_MS}, {"", ESCAPE_DELAY_MS}, {"10", 10},      {"0", 0},
        {"1000", 1000},             {"5000", 1000},        {"99999999999999999999", 1000},
        {"-3", ESCAPE_DELAY_MS},    {"abc", ESCAPE_DELAY_MS}, {"10ms", ESCAPE_DELAY_MS},
        {" 10", ESCAPE_DELAY_MS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_escape_delay(c.text), c.ms) << "ESCDELAY=" << (c.text ? c.text : "(unset)");
}
