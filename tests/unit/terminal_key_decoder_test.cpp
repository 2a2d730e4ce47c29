// The key decoder: terminal byte sequences in, key bytes out, with the
// strings of the function-key table in place of the keys' sequences.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "terminal/key_decoder.h"
#include "terminal/keyboard.h"
#include "text/function_keys.h"
#include "tests/param_name.h"

namespace {

// Every entry types a name of its own so that the key is plain to see.
void name_every_entry() {
    // Clears what an earlier test may have set, so that the names below are the only strings in
    // the table.
    reset_function_keys();
    const char* edit[] = {"PU", "PD", "IN", "DE", "UP", "LE", "RI", "DO", "HO", "HE", "SH"};
    // The entry numbers start at 1 while the FK_ constants start at 0, hence i + 1. The names must
    // stand in the order of those constants, and each is two bytes long.
    for (int i = 0; i < FK_EDIT_COUNT; ++i) fkey_set_other(i + 1, edit[i], 2);
    for (int n = 1; n <= 20; ++n) {
        char text[8];
        // Entries 1 to 10 are the plain keys f1 to f10, and 11 to 20 the shifted ones: n = 13
        // gives "s3". The label "lab" is the same for all, so it would show at once if it were
        // typed in place of the text.
        int length = std::snprintf(text, sizeof text, n <= 10 ? "f%d" : "s%d", n <= 10 ? n : n - 10);
        fkey_set(n, "lab", text, length);
    }
}

struct DecodeCase {
    std::string input;
    // What decode() must return for the input, markers included.
    std::string delivered;
    bool timeout = false;  // the escape delay passes after the input
};

// The keys delivered, with Home and End written as <Home> and <End>, and
// a paste as <paste:its text>.
std::string decode(const DecodeCase& c, bool* left_pending = nullptr) {
    KeyDecoder decoder;
    KeyQueue keys;
    // The cast keeps bytes from 0x80 up, such as the halves of a Shift-JIS pair, from turning
    // negative where char is signed.
    for (char byte : c.input) decoder.feed(static_cast<unsigned char>(byte), keys);
    // The wait running out settles whatever is held: a lone ESC comes out as a key, a sequence
    // begun such as ESC [ is dropped, and an open paste is closed with the text it has so far.
    if (c.timeout) decoder.timeout(keys);
    // Asked only after the timeout, so it tells whether anything is still held once the whole case
    // has been played.
    if (left_pending) *left_pending = decoder.pending();
    std::string out;
    // The markers are key codes of their own and get a readable form. The text of a paste lies
    // between its two markers as ordinary entries, so the last branch copies it like typed keys.
    for (int key : keys) {
        if (key == KEY_PC_HOME) {
            out += "<Home>";
        } else if (key == KEY_PC_END) {
            out += "<End>";
        } else if (key == KEY_PASTE_BEGIN) {
            out += "<paste:";
        } else if (key == KEY_PASTE_END) {
            out += ">";
        } else {
            out.push_back(static_cast<char>(key));
        }
    }
    return out;
}

class KeysDecoder : public ::testing::TestWithParam<DecodeCase> {
protected:
    void SetUp() override {
        name_every_entry();
        // Function keys type their strings only while the table is installed; without this call
        // the f and s cases would deliver nothing.
        fkey_install();
    }
    void TearDown() override { reset_function_keys(); }
};

TEST_P(KeysDecoder, DeliversTheKeyStrings) {
    const DecodeCase& c = GetParam();
    // Starts as true so that the check below passes only if decode() has really stored false.
    bool left_pending = true;
    std::string out = decode(c, &left_pending);
    EXPECT_EQ(out, c.delivered) << "input " << ::testing::PrintToString(c.input);
    // No case may leave bytes held. An input that stops inside a sequence or a paste therefore
    // needs timeout set to true.
    EXPECT_FALSE(left_pending) << "input " << ::testing::PrintToString(c.input);
}

// A macro, so that it joins with the literals beside it. Being a literal of its own, it also ends
// the hex escape, which would otherwise take in any hex digits that follow.
#define E "\x1b"

std::string keys_decoder_name(const ::testing::TestParamInfo<DecodeCase>& info) {
    // The delay is made part of the name because the same input can mean something else when the
    // wait runs out after it.
    return param_name(info.param.input + (info.param.timeout ? " then delay" : ""), info.index);
}

// Different spellings of a cursor key lead to one entry: ESC [ A, ESC O A, ESC [ 1;5 A and ESC [ a
// all type UP. Modifiers make no difference here, and an extra ESC in front of a sequence is
// swallowed. Plain bytes pass through, except that 0x7F is delivered as 0x08.
INSTANTIATE_TEST_SUITE_P(
    KeysCursor, KeysDecoder,
    ::testing::Values(DecodeCase{"abc\r", "abc\r"}, DecodeCase{"ab\x7f", "ab\x08"}, DecodeCase{E "[A", "UP"}, DecodeCase{E "[B", "DO"},
                      DecodeCase{E "[C", "RI"}, DecodeCase{E "[D", "LE"}, DecodeCase{E "OA", "UP"},
                      DecodeCase{E "OB", "DO"}, DecodeCase{E "OC", "RI"}, DecodeCase{E "OD", "LE"},
                      DecodeCase{E "[1;5A", "UP"}, DecodeCase{E "[1;2B", "DO"}, DecodeCase{E "[1;3C", "RI"},
                      DecodeCase{E "O5D", "LE"}, DecodeCase{E "[a", "UP"}, DecodeCase{E "Od", "LE"},
                      DecodeCase{E E "[A", "UP"}, DecodeCase{E E "OB", "DO"},
                      DecodeCase{"x" E "[Cy" E "[D", "xRIyLE"}),
    keys_decoder_name);

// For Home the modifier matters: 1;5 still gives the Home command, but 1;2 types the HO entry, as
// does the form ending in $. Insert, Delete and the page keys type the same entry with a modifier
// or without one.
INSTANTIATE_TEST_SUITE_P(
    KeysEditing, KeysDecoder,
    ::testing::Values(DecodeCase{E "[2~", "IN"}, DecodeCase{E "[3~", "DE"}, DecodeCase{E "[3;5~", "DE"},
                      DecodeCase{E "[5~", "PU"}, DecodeCase{E "[6~", "PD"}, DecodeCase{E "[5;2~", "PU"},
                      // Home and End are commands of their own; Shift+Home types
                      // the HOME/CLR entry, Shift+Tab the cursor-up entry.
                      DecodeCase{E "[H", "<Home>"}, DecodeCase{E "OH", "<Home>"}, DecodeCase{E "[1~", "<Home>"},
                      DecodeCase{E "[7~", "<Home>"}, DecodeCase{E "[1;5H", "<Home>"}, DecodeCase{E "[1;2H", "HO"},
                      DecodeCase{E "[1;2~", "HO"}, DecodeCase{E "[7$", "HO"}, DecodeCase{E "[F", "<End>"},
                      DecodeCase{E "OF", "<End>"}, DecodeCase{E "[4~", "<End>"}, DecodeCase{E "[8~", "<End>"},
                      DecodeCase{"a" E "[Hb" E "[Fc", "a<Home>b<End>c"}, DecodeCase{E "[Z", "UP"}),
    keys_decoder_name);

// The numbers before ~ have gaps: 15 is f5 but 17 is f6, and 21 is f10 but 23 is s1. A modifier is
// one more than a set of bits whose lowest is Shift, so 2 and 6 (bits 1 and 5) pick the shifted
// entry, while 5 (bits 4) leaves f7 as f7.
INSTANTIATE_TEST_SUITE_P(
    KeysFunction, KeysDecoder,
    ::testing::Values(DecodeCase{E "OP", "f1"}, DecodeCase{E "OQ", "f2"}, DecodeCase{E "OR", "f3"},
                      DecodeCase{E "OS", "f4"}, DecodeCase{E "[11~", "f1"}, DecodeCase{E "[15~", "f5"},
                      DecodeCase{E "[17~", "f6"}, DecodeCase{E "[21~", "f10"}, DecodeCase{E "[[A", "f1"},
                      DecodeCase{E "[[E", "f5"}, DecodeCase{E "[P", "f1"}, DecodeCase{E "[1;5P", "f1"},
                      DecodeCase{E "[18;5~", "f7"}, DecodeCase{E "[1;2P", "s1"}, DecodeCase{E "O2Q", "s2"},
                      DecodeCase{E "[1;2S", "s4"}, DecodeCase{E "[15;2~", "s5"}, DecodeCase{E "[21;6~", "s10"},
                      DecodeCase{E "[23~", "s1"}, DecodeCase{E "[24~", "s2"}, DecodeCase{E "[25~", "s3"},
                      DecodeCase{E "[26~", "s4"}, DecodeCase{E "[28~", "s5"}, DecodeCase{E "[29~", "s6"},
                      DecodeCase{E "[31~", "s7"}, DecodeCase{E "[34~", "s10"}, DecodeCase{E "[17$", "s6"}),
    keys_decoder_name);

// Escape on its own, meta keys, and sequences that mean nothing here.
INSTANTIATE_TEST_SUITE_P(
    KeysEscape, KeysDecoder,
    ::testing::Values(DecodeCase{E, E, true}, DecodeCase{"ab" E, "ab" E, true}, DecodeCase{E E, E E, true},
                      DecodeCase{E "[", "", true}, DecodeCase{E "[1;", "", true}, DecodeCase{E "O", "", true},
                      DecodeCase{E "[[", "", true}, DecodeCase{E "x", ""}, DecodeCase{E "xy", "y"},
                      DecodeCase{E "\r", ""}, DecodeCase{E E "x", E},
                      DecodeCase{E "\x82\xa0", E "\x82\xa0"}, DecodeCase{E "[Zab", "UPab"},
                      DecodeCase{E "[?1;2c", ""},
                      DecodeCase{E "[9~", ""}, DecodeCase{E "[22~", ""}, DecodeCase{E "[[F", ""},
                      DecodeCase{E "OM", ""}, DecodeCase{E "[1;2;3A", ""}, DecodeCase{E "[1:2A", ""},
                      DecodeCase{E "O123A", ""}, DecodeCase{E "[99999~", ""},
                      DecodeCase{E "[" + std::string(40, '1') + "~z", "z"},
                      DecodeCase{E "[1\x05", "\x05"}, DecodeCase{E "[" E "[A", "UP"},
                      DecodeCase{E "O" E, E, true}, DecodeCase{E "[A" E "[B", "UPDO"}),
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
                      DecodeCase{E "[200~p" E "[201~" E "[A\r", "<paste:p>UP\r"},
                      // Nothing to type: no paste at all.
                      DecodeCase{E "[200~" E "[201~", ""}, DecodeCase{E "[200~\r\n" E "[201~", ""},
                      // A copied line's own line break ends it; only the last one.
                      DecodeCase{E "[200~dir\n" E "[201~", "<paste:dir>"},
                      DecodeCase{E "[200~a\r\n\r\n" E "[201~", "<paste:a >"},
                      DecodeCase{E "[200~a\n\t" E "[201~", "<paste:a  >"},
                      DecodeCase{E "[200~\x05\x1b" E "[201~", ""},
                      // An end bracket alone and a bracket with a modifier mean nothing.
                      DecodeCase{E "[201~x", "x"}, DecodeCase{E "[200;2~x", "x"},
                      // A paste whose end bracket never comes ends when the wait passes.
                      DecodeCase{E "[200~abc", "<paste:abc>", true},
                      DecodeCase{E "[200~ab" E "[20", "<paste:ab[20>", true},
                      DecodeCase{E "[200~" E, "", true}),
    keys_decoder_name);

TEST(KeysDecoderPaste, KeepsAtMostPasteMaxBytesAndStillWaitsForTheEnd) {
    KeyDecoder decoder;
    KeyQueue out;
    // The text fills the limit exactly, and three line breaks follow it. They must neither be kept
    // nor cost a kept byte, although a line break at the very end of a shorter paste is removed.
    std::string sent = E "[200~" + std::string(PASTE_MAX, 'x') + "\r\r\r" E "[201~";
    // Stops one byte short of the end bracket. A paste is queued as a whole, so nothing may have
    // come out yet even though the limit was passed.
    for (std::size_t i = 0; i < sent.size() - 1; ++i) decoder.feed(static_cast<unsigned char>(sent[i]), out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(decoder.pasting());
    decoder.feed('~', out);
    EXPECT_FALSE(decoder.pending());
    // The begin marker, PASTE_MAX bytes of text and the end marker.
    ASSERT_EQ(out.size(), PASTE_MAX + 2);
    EXPECT_EQ(out.front(), KEY_PASTE_BEGIN);
    // Index 0 holds the begin marker, so this is the last byte of the text.
    EXPECT_EQ(out[PASTE_MAX], 'x');
    EXPECT_EQ(out.back(), KEY_PASTE_END);
}

TEST(KeysDecoderState, HoldsBytesUntilTheSequenceEnds) {
    KeyDecoder decoder;
    KeyQueue out;
    decoder.feed(0x1B, out);
    EXPECT_TRUE(decoder.pending());
    decoder.feed('[', out);
    decoder.feed('1', out);
    decoder.feed(';', out);
    EXPECT_TRUE(decoder.pending());
    EXPECT_TRUE(out.empty());
    // Throws the held bytes away without delivering them. If they stayed, the q below would be
    // read as the final byte of ESC [ 1 ; and would not come out as a key.
    decoder.reset();
    EXPECT_FALSE(decoder.pending());
    decoder.feed('q', out);
    EXPECT_EQ(out, KeyQueue{'q'});
}

// decode_sequence answers two questions: whether the bytes form a finished sequence, and which key
// it is. None with complete false means that more bytes are needed; None with complete true means
// that the sequence is over and stands for no key, as with ESC x. A byte that does not begin with
// ESC is complete by itself.
TEST(KeysDecoderState, CompletenessOfSequences) {
    struct Case {
        std::string seq;
        bool complete;
        TermKey key;
    } cases[] = {
        {E, false, TermKey::None},          {E "[", false, TermKey::None},
        {E "[1", false, TermKey::None},     {E "[1;5", false, TermKey::None},
        {E "[[", false, TermKey::None},     {E "O", false, TermKey::None},
        {E "O5", false, TermKey::None},     {E E, false, TermKey::None},
        {E E "[", false, TermKey::None},    {E "[A", true, TermKey::Up},
        {E "[6~", true, TermKey::PageDown}, {E "OH", true, TermKey::Home},
        {E "[1;2H", true, TermKey::ShiftHome}, {E "[21~", true, TermKey::F10},
        {E "[34~", true, TermKey::ShiftF10}, {E "[Z", true, TermKey::BackTab},
        {E "x", true, TermKey::None},       {"x", true, TermKey::None},
    };
    for (const Case& c : cases) {
        // Set to the opposite of the expected value, so a call that leaves it unwritten fails the
        // check.
        bool complete = !c.complete;
        TermKey key = decode_sequence(c.seq, complete);
        EXPECT_EQ(complete, c.complete) << ::testing::PrintToString(c.seq);
        EXPECT_EQ(key, c.key) << ::testing::PrintToString(c.seq);
    }
}

TEST(KeysDecoderTable, FunctionKeysTypeOnlyWhileInstalled) {
    name_every_entry();
    // decode() does not look at the delivered field, so it is left empty here and in the calls
    // below.
    EXPECT_EQ(decode({E "OP" E "[23~", ""}), "");
    EXPECT_EQ(decode({E "[A" E "[3~", ""}), "UPDE");  // the editing keys always
    fkey_install();
    EXPECT_EQ(decode({E "OP" E "[23~", ""}), "f1s1");
    // The entries still hold their names; it is the end of the installation that silences the key.
    fkey_restore();
    EXPECT_EQ(decode({E "OP", ""}), "");
    reset_function_keys();
}

TEST(KeysDecoderTable, EmptyEntriesMakeTheKeyDoNothing) {
    reset_function_keys();
    // Installed on purpose, so that the silence of F1 below comes from its empty entry and not
    // from a table that is not in use.
    fkey_install();
    // Page Up, F1 and cursor up are swallowed whole, and only the plain a after them is left.
    EXPECT_EQ(decode({E "[5~" E "OP" E "[Aa", ""}), "a");
    fkey_set_other(FK_DOWN + 1, "\x18\x18", 2);
    fkey_set(2, "L", "dir\r", 4);
    // The expected text is split in two because d is a hex digit: in one literal the escape \x18
    // would run on into it.
    EXPECT_EQ(decode({E "[B" E "OQ", ""}), "\x18\x18" "dir\r");
    reset_function_keys();
}

}  // namespace

// Only a text made up of digits alone counts: a sign, a leading blank or a trailing unit gives the
// default, as does an unset or empty variable. Zero is accepted as a real delay. Values above 1000
// are cut to 1000, even one of twenty digits that no 64-bit integer can hold.
TEST(KeysEscapeDelay, ReadsMillisecondsClampedAndFallsBackOnBadText) {
    struct Case {
        const char* text;
        int ms;
    };
    const Case cases[] = {
        {nullptr, ESCAPE_DELAY_MS}, {"", ESCAPE_DELAY_MS}, {"10", 10},      {"0", 0},
        {"1000", 1000},             {"5000", 1000},        {"99999999999999999999", 1000},
        {"-3", ESCAPE_DELAY_MS},    {"abc", ESCAPE_DELAY_MS}, {"10ms", ESCAPE_DELAY_MS},
        {" 10", ESCAPE_DELAY_MS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_escape_delay(c.text), c.ms) << "ESCDELAY=" << (c.text ? c.text : "(unset)");
}
