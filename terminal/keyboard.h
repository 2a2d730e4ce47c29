// Key input: one key per call, from the terminal on standard input or from
// the bytes a test hands the reader. Escape sequences of cursor, editing and
// function keys become named keys with their modifiers (see key_decoder.h);
// a lone ESC is ESC; text the terminal marks as pasted is one paste.
#pragma once

#include <cstddef>
#include <string>

#include "terminal/input_events.h"
#include "terminal/key_decoder.h"
#include "platform/locale_codec.h"

// Where the key reader's bytes come from: the terminal, or bytes a test
// hands it.
class KeyBytes {
public:
    enum class Got { BYTE, TIMEOUT, END, RESIZE };
    // The next byte, waiting at most wait_ms (-1: without limit): a byte,
    // the wait passed, no more input, or the terminal changed its size.
    virtual Got read(unsigned char& byte, int wait_ms) = 0;
    // Up to cap bytes that have come, waiting as read does for the first:
    // their count, or 0 with what ended the wait in `got`.
    virtual std::size_t read_some(unsigned char* out, std::size_t cap, int wait_ms, Got& got) {
        got = read(out[0], wait_ms);
        return got == Got::BYTE && cap > 0 ? 1 : 0;
    }

protected:
    ~KeyBytes() = default;
};

// The key reader over a source of bytes: typed characters of the locale
// become CP932 bytes, escape sequences named keys; a lone ESC is ESC.
class Keyboard final : public EventSource {
public:
    explicit Keyboard(KeyBytes& bytes) : bytes_(bytes) {}
    // Flushes the screen, then returns the next key (a byte, or a command
    // key with its modifiers) or an event (KEY_END, KEY_RESIZE; a paste's
    // bytes between KEY_PASTE_BEGIN and KEY_PASTE_END).
    int read_key();
    // The next event; a paste is one event with its text.
    InputEvent next() override;
    void drop_pending() override { ready_pos_ = ready_.size(); }
    void set_idle_limit(int ms) override { idle_limit_ms_ = ms; }
    bool idle_limit_passed() const override { return idle_passed_; }
    void type_ahead(const std::string& bytes) override;
    // Takes bytes as if they had been read from the terminal (what came in
    // while the start-up queries were answered), before any byte read
    // later.
    void take_bytes(const std::string& bytes);
    // The terminal reports keys through the keyboard protocol: a lone ESC
    // byte begins a sequence, whose rest is waited for longer.
    void set_protocol(bool on) { decoder_.set_protocol(on); }
    // Where the reader's bytes come from.
    KeyBytes& bytes() { return bytes_; }
    // Forgets a character or sequence begun and the keys not yet given out.
    void reset();

private:
    int fill_ready();
    void take_typed(unsigned char byte);
    void give_up_typed();
    void decode_assembled();

    KeyBytes& bytes_;
    KeyAssembler assembler_;  // typed characters of the locale to CP932 bytes
    KeyDecoder decoder_;
    std::string assembled_;
    std::string early_;  // bytes taken before they were read (take_bytes), not yet decoded
    std::size_t early_pos_ = 0;
    KeyQueue ready_;  // decoded keys not yet handed out
    std::size_t ready_pos_ = 0;
    int idle_limit_ms_ = 0;  // 0: wait for a key without limit
    bool idle_passed_ = false;
};

// The terminal's key reader: standard input, watched together with the
// wake-up pipe (a terminating signal ends the program through its exit
// handlers, a resize is an event). One for the process, as the terminal is.
Keyboard& terminal_keyboard();
// terminal_keyboard().read_key().
int read_key();

// Bytes typed before the program came to read the terminal (a shell's
// prompt key hands over what it had already read), in the terminal's
// encoding: the terminal's key reader takes them before any it reads.
void keyboard_type_ahead(const std::string& bytes);
