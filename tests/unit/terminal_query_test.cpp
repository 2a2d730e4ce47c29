// The start-up query round: replies taken whole however they come, typed
// bytes kept in order, the protocol pushed and popped only where the
// terminal has it.
#include <gtest/gtest.h>

#include <string>

#include "platform/streams.h"
#include "terminal/screen.h"
#include "terminal/terminal_query.h"
#include "tests/unit/fed_keys.h"
#include "tests/unit/key_names.h"

namespace {

// Feeds scripted terminal replies mixed with typed keys to query_terminal, then checks what it
// concluded, what it wrote and which keys are left for the reader. The device attributes reply,
// asked for last, closes the round: without it the terminal counts as not having answered. The
// outcome is kept globally and decides whether term_key_protocol does anything, so a query has to
// come before it and the fixture resets that state around each test.
#define E "\x1b"

struct QueryCase {
    const char* what;
    std::string reply;  // what comes back, "|" where the round's wait passes
    bool protocol;
    bool synchronized;
    bool answered;
    std::string keys;  // the keys read afterwards (key_name)
};

class TerminalQuery : public ::testing::TestWithParam<QueryCase> {
protected:
    void SetUp() override { terminal_query_reset(); }
    void TearDown() override { terminal_query_reset(); }
};

TEST_P(TerminalQuery, SortsRepliesFromTypedKeys) {
    const QueryCase& c = GetParam();
    FedKeyboard typed;
    std::size_t from = 0;
    // Each bar becomes a timeout between two feeds: "[?62;|22cx" feeds the half reply, lets the
    // wait pass, then feeds "22cx".
    for (std::size_t bar = c.reply.find('|'); bar != std::string::npos; bar = c.reply.find('|', from)) {
        typed.fed.add(c.reply.substr(from, bar - from)).timeout();
        from = bar + 1;
    }
    typed.fed.add(c.reply.substr(from));
    screen_stream().capture_begin();
    TerminalAnswers a = query_terminal(typed.keyboard);
    EXPECT_EQ(screen_stream().capture_take(), E "[?u" E "[?2026$p" E "[c") << "the queries in one write";
    EXPECT_EQ(a.key_protocol, c.protocol) << c.what;
    EXPECT_EQ(a.synchronized_output, c.synchronized) << c.what;
    EXPECT_EQ(a.answered, c.answered) << c.what;
    // Whatever the round read that was no reply must still come out of the same keyboard, in typed
    // order.
    std::string keys;
    for (int key = typed.keyboard.read_key(); key != KEY_END; key = typed.keyboard.read_key()) keys += key_name(key);
    EXPECT_EQ(keys, c.keys) << c.what;
}

// Any flags reply means the protocol is there, even with flags 0, whereas mode 2026 counts only
// when reported as 1 or 2, not 0 or 4. A reply finished after the wait is not believed, yet its
// tail is still swallowed: "22cx" leaves just x.
INSTANTIATE_TEST_SUITE_P(
    Replies, TerminalQuery,
    ::testing::Values(
        QueryCase{"kitty", E "[?1u" E "[?2026;2$y" E "[?62;22c", true, true, true, ""},
        QueryCase{"xterm", E "[?2026;0$y" E "[?64;1;2;6;9;15;16;17;18;21;22;28c", false, false, true, ""},
        QueryCase{"synchronized output set", E "[?2026;1$y" E "[?62c", false, true, true, ""},
        QueryCase{"mode permanently reset", E "[?2026;4$y" E "[?62c", false, false, true, ""},
        QueryCase{"unknown flags", E "[?99999u" E "[?62c", true, false, true, ""},
        QueryCase{"no answer at all", "", false, false, false, ""},
        QueryCase{"typed before and among the replies", "ab" E "[?0ux\r" E "[?62cz", true, false, true,
                  "abx\rz"},
        QueryCase{"a key's sequence and a lone escape typed", E "[A" E E "[?62c", false, false, true, "<Up>" E},
        QueryCase{"a sequence typed that is no key", E "[x" E "[?62cy", false, false, true, "y"},
        QueryCase{"flags after the attributes come too late", E "[?62c" E "[?1u", false, false, true, ""},
        QueryCase{"an overlong reply", E "[?" + std::string(100, '1') + "c" "k", false, false, true, "k"},
        QueryCase{"a reply parted by the end of the wait", E "[?62;|22cx", false, false, false, "x"},
        QueryCase{"flags parted by the end of the wait", E "[?|1uy", false, false, false, "y"},
        QueryCase{"a reply cut by a control byte", E "[?62\x05" E "[?62c", false, false, true, "\x05"}),
    [](const ::testing::TestParamInfo<QueryCase>& info) {
        // Test names may hold only letters, digits and underscores, and must be unique, so "a
        // key's sequence" becomes "a_key_s_sequence"; two descriptions differing only in
        // punctuation would clash.
        std::string name;
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// Pushed once and popped once, and only on a terminal that has the
// protocol; the key reader is told.
TEST_F(TerminalQuery, ProtocolIsPushedAndPoppedOnlyWhereItIs) {
    FedKeyboard xterm;
    // Attributes without a flags reply: the terminal answered but lacks the protocol.
    xterm.fed.add(E "[?62c");
    screen_stream().capture_begin();
    query_terminal(xterm.keyboard);
    // Discards the queries so that the next capture holds only what term_key_protocol writes.
    screen_stream().capture_take();
    screen_stream().capture_begin();
    term_key_protocol(true);
    EXPECT_FALSE(term_key_protocol_on());
    term_key_protocol(false);
    // The output waits in the screen until a flush; without this the capture would be empty
    // whatever had been written.
    terminal_screen().flush();
    EXPECT_EQ(screen_stream().capture_take(), "");

    FedKeyboard kitty;
    kitty.fed.add(E "[?0u" E "[?62c");
    screen_stream().capture_begin();
    query_terminal(kitty.keyboard);
    screen_stream().capture_take();
    screen_stream().capture_begin();
    term_key_protocol(true);
    // Pushes do not nest: the second one writes nothing, and a single pop turns the protocol off.
    term_key_protocol(true);
    EXPECT_TRUE(term_key_protocol_on());
    term_key_protocol(false);
    term_key_protocol(false);
    EXPECT_FALSE(term_key_protocol_on());
    terminal_screen().flush();  // in order with what is drawn, at the event's flush
    EXPECT_EQ(screen_stream().capture_take(), E "[>1u" E "[<u");
}

}  // namespace
