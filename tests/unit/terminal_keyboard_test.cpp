// The key reader: fed bytes and standard input both go through the decoder;
// a held ESC is given out when nothing follows it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

#include "terminal/keyboard.h"
#include "platform/locale_codec.h"
#include "platform/signals.h"
#include "tests/unit/fed_keys.h"
#include "tests/unit/key_names.h"

namespace {

// Every key up to the end of input (key_name).
std::string read_all(Keyboard& keyboard) {
    std::string keys;
    for (int key = keyboard.read_key(); key != KEY_END; key = keyboard.read_key()) keys += key_name(key);
    return keys;
}

class KeysReader : public ::testing::Test {
protected:
    void SetUp() override {
        terminal_keyboard().reset();
        typed_ = std::make_unique<FedKeyboard>();
    }
    void TearDown() override {
        terminal_keyboard().reset();
    }
    void feed(const std::string& bytes) { typed_->fed.add(bytes); }
    void feed_timeout() { typed_->fed.timeout(); }
    // A reader afresh: nothing fed, nothing held.
    void renew() { typed_ = std::make_unique<FedKeyboard>(); }
    int key() { return typed_->keyboard.read_key(); }
    std::string all() { return read_all(typed_->keyboard); }

    std::unique_ptr<FedKeyboard> typed_;
};

TEST_F(KeysReader, FedBytesAreDecoded) {
    feed("x\x1b[By\x1b[A\x1bOP\x1b[1;5D");
    EXPECT_EQ(all(), "x<Down>y<Up><F1><C-Left>");
    EXPECT_EQ(key(), KEY_END);
}

// What a named key types comes before every key not yet given out.
TEST_F(KeysReader, TypedAheadBytesComeFirst) {
    feed("\x1b[Bz");
    EXPECT_EQ(key(), KEY_PC_DOWN);
    typed_->keyboard.type_ahead("ab");
    EXPECT_EQ(all(), "abz");
}

TEST_F(KeysReader, EscapeAtTheEndOfTheFedBytesIsAKey) {
    feed("ab\x1b");
    EXPECT_EQ(key(), 'a');
    EXPECT_EQ(key(), 'b');
    EXPECT_EQ(key(), 0x1B);
    EXPECT_EQ(key(), KEY_END);
    feed("\x1b[");  // a sequence begun and never ended means nothing
    EXPECT_EQ(key(), KEY_END);
}

TEST_F(KeysReader, FeedingAgainAppendsAndResetForgetsEverything) {
    feed("a");
    feed("\x1b[B");
    EXPECT_EQ(key(), 'a');
    feed("z");
    EXPECT_EQ(all(), "<Down>z");
    feed("q\x1b[");
    EXPECT_EQ(key(), 'q');
    renew();
    feed("A");  // the half sequence held before is gone
    EXPECT_EQ(all(), "A");
    // A reset of the reader forgets the keys decoded but not yet given out.
    feed("\x1b[200~ab\x1b[201~");
    EXPECT_EQ(key(), KEY_PASTE_BEGIN);
    typed_->keyboard.reset();
    feed("Z");
    EXPECT_EQ(all(), "Z");
}

TEST_F(KeysReader, FedTimeoutEndsAHeldEscapeOrHalfSequence) {
    feed("x\x1b");
    feed_timeout();  // ESC alone: given out, the next bytes are plain
    feed("[B\x1b[");
    feed_timeout();  // a half sequence: dropped
    feed("B");
    feed_timeout();  // nothing held: no effect
    feed("\x1b[B");
    EXPECT_EQ(all(), "x\x1b[BB<Down>");
}

// The events of the reader, a paste shown as <paste:its text>.
std::string events_of(Keyboard& keyboard) {
    std::string seen;
    for (InputEvent e = keyboard.next(); e.kind != EventKind::end; e = keyboard.next()) {
        if (e.kind == EventKind::paste) {
            seen += "<paste:" + e.text + ">";
        } else if (e.kind == EventKind::key) {
            seen.push_back(static_cast<char>(e.key));
        }
    }
    return seen;
}

TEST_F(KeysReader, PasteIsOneEventHoweverItsBytesAreParted) {
    feed("a\x1b[200~one\r");
    feed("two\x1b[20");
    feed("1~\r");
    EXPECT_EQ(events_of(typed_->keyboard), "a<paste:one two>\r");
}

// However long a paste pauses, its line breaks and control bytes stay
// text: it ends at its end bracket only.
TEST_F(KeysReader, APauseInAPasteDoesNotEndIt) {
    feed("\x1b[200~abc");
    feed_timeout();
    feed_timeout();
    feed("\r\x11y\r\x1b[201~x");
    EXPECT_EQ(events_of(typed_->keyboard), "<paste:abc y>x");
    // The end of input ends a paste as far as it came.
    renew();
    feed("\x1b[200~ab\x1b[20");
    EXPECT_EQ(events_of(typed_->keyboard), "<paste:ab[20>");
}

// A paste dropped with the rest of a key press goes whole.
TEST_F(KeysReader, DroppingPendingKeysDropsAPasteWhole) {
    feed("\x1b[200~ab\x1b[201~z");
    InputEvent e = typed_->keyboard.next();
    EXPECT_EQ(e.kind, EventKind::paste);
    typed_->keyboard.drop_pending();
    EXPECT_EQ(events_of(typed_->keyboard), "z");
}

TEST_F(KeysReader, PastedTextIsConvertedFromTheLocaleAsTypedKeys) {
    ASSERT_TRUE(codec_select("UTF-8"));
    renew();
    feed("\x1b[200~\xe3\x81\x82\r\xe6\x97\xa5\x1b[201~");  // UTF-8: a, line break, nichi
    std::string seen = events_of(typed_->keyboard);
    codec_select("");
    EXPECT_EQ(seen, "<paste:\x82\xa0 \x93\xfa>");  // Shift-JIS: a, blank, nichi
}

// Bytes one at a time, each read noting how long it may wait.
class WaitRecorder final : public KeyBytes {
public:
    explicit WaitRecorder(std::string bytes) : bytes_(std::move(bytes)) {}
    Got read(unsigned char& byte, int wait_ms) override {
        waits.push_back(wait_ms);
        if (pos_ == bytes_.size()) return wait_ms >= 0 ? Got::TIMEOUT : Got::END;
        byte = static_cast<unsigned char>(bytes_[pos_++]);
        return Got::BYTE;
    }
    std::vector<int> waits;

private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

// Inside a paste the reader waits for each byte without a limit, not the
// escape delay: a paste coming in parts over a slow link stays one.
TEST_F(KeysReader, APasteWaitsForItsEndWithoutALimit) {
    WaitRecorder bytes("\x1b[200~a\x1b[201~");
    Keyboard keyboard(bytes);
    InputEvent e = keyboard.next();
    EXPECT_EQ(e.kind, EventKind::paste);
    const int d = escape_delay_ms();
    std::vector<int> want = {-1, d, d, d, d, d, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(bytes.waits, want);
}

// A reply of the terminal, and with the keyboard protocol on any sequence,
// waits longer than the escape delay for its rest: no key depends on the
// delay then, and a reply parted by a slow link is still dropped whole.
TEST_F(KeysReader, RepliesAndTheProtocolsSequencesWaitLonger) {
    const int d = escape_delay_ms(), s = SEQUENCE_WAIT_MS;
    WaitRecorder reply("\x1b[?1ux");
    Keyboard plain(reply);
    EXPECT_EQ(plain.read_key(), 'x');
    EXPECT_EQ(reply.waits, (std::vector<int>{-1, d, d, s, s, -1}));
    WaitRecorder esc("\x1b[27u");
    Keyboard keyboard(esc);
    keyboard.set_protocol(true);
    EXPECT_EQ(keyboard.read_key(), 0x1B);
    EXPECT_EQ(esc.waits, (std::vector<int>{-1, s, s, s, s}));
}

// The idle limit bounds only the wait for a new key: a held ESC still
// waits the escape delay. Once it has passed, the input stays ended.
TEST_F(KeysReader, TheIdleLimitBoundsTheWaitForANewKey) {
    const int d = escape_delay_ms();
    WaitRecorder bytes("a\x1b");
    Keyboard keyboard(bytes);
    keyboard.set_idle_limit(1500);
    EXPECT_EQ(keyboard.read_key(), 'a');
    EXPECT_EQ(keyboard.read_key(), 0x1B);
    EXPECT_FALSE(keyboard.idle_limit_passed());
    EXPECT_EQ(keyboard.read_key(), KEY_END);
    EXPECT_TRUE(keyboard.idle_limit_passed());
    EXPECT_EQ(keyboard.read_key(), KEY_END);
    EXPECT_EQ(bytes.waits, (std::vector<int>{1500, 1500, d, 1500}));
}

// Standard input replaced by a pipe for one test.
class KeysReaderInput : public KeysReader {
protected:
    void SetUp() override {
        KeysReader::SetUp();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        saved_ = dup(0);
        dup2(fds[0], 0);
        close(fds[0]);
        writer_ = fds[1];
    }
    void TearDown() override {
        if (writer_ >= 0) close(writer_);
        dup2(saved_, 0);
        close(saved_);
        KeysReader::TearDown();
    }
    void type(const std::string& bytes) {
        ASSERT_EQ(write(writer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void hang_up() {
        close(writer_);
        writer_ = -1;
    }
    int saved_ = -1;
    int writer_ = -1;
};

TEST_F(KeysReaderInput, SequencesFromTheTerminalAreDecoded) {
    type("k\x1b[B\x1b[1;5A");
    EXPECT_EQ(read_key(), 'k');
    EXPECT_EQ(read_key(), KEY_PC_DOWN);
    EXPECT_EQ(read_key(), key_code(KEY_PC_UP, MOD_CTRL));
    hang_up();
    EXPECT_EQ(read_key(), KEY_END);
}

TEST_F(KeysReaderInput, LoneEscapeIsGivenOutWhenNothingFollows) {
    type("\x1b");
    EXPECT_EQ(read_key(), 0x1B);  // the escape delay passed with the pipe still open
    type("\x1b[");
    type("B");
    EXPECT_EQ(read_key(), KEY_PC_DOWN);
    hang_up();
    EXPECT_EQ(read_key(), KEY_END);
}

TEST_F(KeysReaderInput, EscapeBeforeTheEndOfInputIsStillAKey) {
    type("z\x1b");
    hang_up();
    EXPECT_EQ(read_key(), 'z');
    EXPECT_EQ(read_key(), 0x1B);
    EXPECT_EQ(read_key(), KEY_END);
}

// A resize noted through the wake-up pipe comes out as an event between
// keys; a sequence begun before it is still decoded after it, and the pipe
// is emptied so that the event comes once.
TEST_F(KeysReaderInput, ResizeIsAnEventBetweenKeys) {
    signals_install();
    type("a\x1b[");
    EXPECT_EQ(read_key(), 'a');
    note_resize();
    EXPECT_EQ(read_key(), KEY_RESIZE);
    EXPECT_TRUE(is_key_event(KEY_RESIZE));
    type("B");
    EXPECT_EQ(read_key(), KEY_PC_DOWN);
    hang_up();
    EXPECT_EQ(read_key(), KEY_END);
    signals_reset();
}

}  // namespace
