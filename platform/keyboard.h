// Key input: one byte per call, raw from the terminal on standard input.
// Escape sequences of cursor, editing and function keys are replaced by the
// strings of the function-key table (see key_decoder.h); a lone ESC is ESC.
#pragma once

#include <string>

// What the key reader gives besides key bytes (0-255): events, all negative.
enum : int {
    KEY_END = -1,     // no more input (terminal hung up, read failed)
    KEY_RESIZE = -2,  // the terminal changed its size (noted through the wake-up pipe)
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

// Flushes the screen, then returns the next key byte (0-255), a command key
// or an event.
int read_key();
// Flushes the screen and waits for one key press, taken whole (both bytes of
// a character, every byte of a key's string) and given to nobody; returns 0,
// or the event that came first.
int skip_key();

// Tests: keys come from this string instead of the terminal; when it is used
// up, read_key answers KEY_END.
void keyboard_feed(const std::string& bytes);
// Tests: a resize comes once the bytes fed so far have been read.
void keyboard_feed_resize();
// Tests: the escape delay passes after the keys fed so far (a held ESC or
// half sequence is then given out or dropped, as after a real wait).
void keyboard_feed_timeout();
void keyboard_reset();
