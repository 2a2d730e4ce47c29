// Key input: one key per call, from the terminal on standard input or from
// the bytes a test hands the reader. Escape sequences of cursor, editing and
// function keys are replaced by the strings of the function-key table (see
// key_decoder.h); a lone ESC is ESC; text the terminal marks as pasted is
// one paste.
#pragma once

#include <cstddef>
#include <string>

#include "terminal/input_events.h"
#include "terminal/key_decoder.h"
#include "platform/locale_codec.h"

// What the key reader gives besides key bytes (0-255): events, all negative.
enum : int {
    KEY_END = -1,     // no more input (terminal hung up, read failed)
    KEY_RESIZE = -2,  // the terminal changed its size (noted through the wake-up pipe)
    // A paste: its text's bytes come between these two (next() gives it as
    // one event).
    KEY_PASTE_BEGIN = -3,
    KEY_PASTE_END = -4,
};
inline bool is_key_event(int key) { return key < 0; }

// The PC keys that stand for a command of their own rather than for a key
// byte: above every byte, and with a control character as their low byte,
// so that no editor takes them for text.
enum : int {
    KEY_PC_HOME = 0x100,  // Home: the start of the value
    KEY_PC_END = 0x101,   // End: the end of the value
};
inline bool is_command_key(int key) { return key >= 0x100; }

// Where the key reader's bytes come from: the terminal, or bytes a test
// hands it.
class KeyBytes {
public:
    enum class Got { BYTE, TIMEOUT, END, RESIZE };
    // The next byte, waiting at most wait_ms (-1: without limit): a byte,
    // the wait passed, no more input, or the terminal changed its size.
    virtual Got read(unsigned char& byte, int wait_ms) = 0;

protected:
    ~KeyBytes() = default;
};

// The key reader over a source of bytes: typed characters of the locale
// become CP932 bytes, escape sequences the strings of the function-key
// table; a lone ESC is ESC.
class Keyboard final : public EventSource {
public:
    explicit Keyboard(KeyBytes& bytes) : bytes_(bytes) {}
    // Flushes the screen, then returns the next key byte (0-255), a command
    // key or an event (KEY_END, KEY_RESIZE; a paste's bytes between
    // KEY_PASTE_BEGIN and KEY_PASTE_END).
    int read_key();
    // The next event; a paste is one event with its text.
    InputEvent next() override;
    void drop_pending() override { ready_pos_ = ready_.size(); }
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
    KeyQueue ready_;  // decoded keys not yet handed out
    std::size_t ready_pos_ = 0;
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
