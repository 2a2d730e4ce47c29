// The key reader: fed keys and standard input both go through the decoder;
// a held ESC is given out when nothing follows it.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "platform/keyboard.h"
#include "platform/signals.h"
#include "text/function_keys.h"

namespace {

std::string read_all() {
    std::string keys;
    for (int key = read_key(); key != KEY_END; key = read_key()) keys.push_back(static_cast<char>(key));
    return keys;
}

class KeysReader : public ::testing::Test {
protected:
    void SetUp() override {
        reset_function_keys();
        fkey_set_other(FK_DOWN + 1, "\x18", 1);
        fkey_set_other(FK_UP + 1, "abcde", 5);
        fkey_set(1, "F1", "dir\r", 4);
        keyboard_reset();
    }
    void TearDown() override {
        keyboard_reset();
        reset_function_keys();
    }
};

TEST_F(KeysReader, FedBytesAreDecoded) {
    keyboard_feed("x\x1b[By\x1b[A");
    EXPECT_EQ(read_all(), "x\x18yabcde");
    EXPECT_EQ(read_key(), KEY_END);
}

TEST_F(KeysReader, FedFunctionKeyTypesItsStringOnlyWhenInstalled) {
    keyboard_feed("\x1bOP.");
    EXPECT_EQ(read_all(), ".");
    fkey_install();
    keyboard_feed("\x1bOP.");
    EXPECT_EQ(read_all(), "dir\r.");
}

TEST_F(KeysReader, EscapeAtTheEndOfTheFedBytesIsAKey) {
    keyboard_feed("ab\x1b");
    EXPECT_EQ(read_key(), 'a');
    EXPECT_EQ(read_key(), 'b');
    EXPECT_EQ(read_key(), 0x1B);
    EXPECT_EQ(read_key(), KEY_END);
    keyboard_feed("\x1b[");  // a sequence begun and never ended means nothing
    EXPECT_EQ(read_key(), KEY_END);
}

TEST_F(KeysReader, FeedingAgainAppendsAndResetForgetsEverything) {
    keyboard_feed("a");
    keyboard_feed("\x1b[B");
    EXPECT_EQ(read_key(), 'a');
    keyboard_feed("z");
    EXPECT_EQ(read_all(), "\x18z");
    keyboard_feed("q\x1b[");
    EXPECT_EQ(read_key(), 'q');
    keyboard_reset();
    keyboard_feed("A");  // the half sequence held before the reset is gone
    EXPECT_EQ(read_all(), "A");
}

TEST_F(KeysReader, FedTimeoutEndsAHeldEscapeOrHalfSequence) {
    keyboard_feed("x\x1b");
    keyboard_feed_timeout();  // ESC alone: given out, the next bytes are plain
    keyboard_feed("[B\x1b[");
    keyboard_feed_timeout();  // a half sequence: dropped
    keyboard_feed("B");
    keyboard_feed_timeout();  // nothing held: no effect
    keyboard_feed("\x1b[B");
    EXPECT_EQ(read_all(), "x\x1b[BB\x18");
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
    EXPECT_EQ(read_key(), 0x18);
    EXPECT_EQ(read_key(), 'a');
    hang_up();
    EXPECT_EQ(read_all(), "bcde");
}

TEST_F(KeysReaderInput, LoneEscapeIsGivenOutWhenNothingFollows) {
    type("\x1b");
    EXPECT_EQ(read_key(), 0x1B);  // the escape delay passed with the pipe still open
    type("\x1b[");
    type("B");
    EXPECT_EQ(read_key(), 0x18);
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
    EXPECT_EQ(read_key(), 0x18);
    hang_up();
    EXPECT_EQ(read_key(), KEY_END);
    signals_reset();
}

}  // namespace
