// Turns the bytes a terminal sends into keys (input_events.h): recognised
// escape sequences of the cursor, editing and function keys become named
// keys with their modifiers, the key reports of the kitty keyboard protocol
// ("\e[" code ";" modifiers "u") become the keys they report; unknown
// sequences (the terminal's replies among them) are dropped whole; an ESC
// with nothing after it within the escape delay is the Esc key. Text the
// terminal brackets as pasted ("\e[200~" ... "\e[201~") is delivered as one
// paste, never as keys.
// The decoder does no I/O: it is fed bytes and told when the delay passed.
// What a named key does (a command, the string of its function-key entry)
// is the key maps' business, not the decoder's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "terminal/input_events.h"

// What the decoder delivers: keys (key codes, input_events.h) and pastes:
// KEY_PASTE_BEGIN, the text's bytes, KEY_PASTE_END.
using KeyQueue = std::vector<int>;

// The most bytes of text one paste keeps; the rest up to its end bracket is
// dropped. More than any field holds, so a paste cut here loses nothing
// that typing it would have kept.
constexpr std::size_t PASTE_MAX = 65536;

// The decoding of one sequence so far.
struct Decoded {
    enum Kind {
        INCOMPLETE,   // more bytes are needed
        KEY,          // a key: `key`
        NOTHING,      // a whole sequence that means no key (unknown, a reply, a release)
        PASTE_BEGIN,  // "\e[200~"
        PASTE_END,    // "\e[201~"
    } kind;
    int key;
};

// The key a terminal reports for code point `code` with modifiers `mods`
// (MOD_...), as a key code: ctrl with a letter or one of @[\]^_ is its
// control byte, shift with a letter the capital, Esc, Enter, Tab and
// Backspace their bytes; -1 for a code point that is no key here.
int reported_key_code(int code, int mods);

// Recognises a sequence starting with ESC. With the keyboard protocol on,
// "\e[23~" and "\e[24~" are F11 and F12 (else shift+F1 and shift+F2, as
// older terminals send them).
Decoded decode_sequence(const std::string& seq, bool protocol = false);

class KeyDecoder {
public:
    // Feeds one byte; keys ready for the program are appended to `out`.
    void feed(unsigned char byte, KeyQueue& out);
    // The wait passed with no further byte: a pending lone ESC is
    // delivered, a pending incomplete sequence is dropped. A paste goes on:
    // it ends only at its end bracket.
    void timeout(KeyQueue& out);
    // No more bytes will come: a paste begun is delivered as far as it came,
    // anything else held as after the escape delay.
    void end_of_input(KeyQueue& out);
    // Whether bytes are held back waiting for the rest of a sequence or of
    // a paste.
    bool pending() const { return !held_.empty() || pasting_; }
    // Whether a paste has begun and not ended: its end is waited for
    // without a limit.
    bool pasting() const { return pasting_; }
    // Whether what is held begins a reply of the terminal ("\e[?"), which no
    // key sends: its rest may come slowly over a slow link.
    bool reply_pending() const;
    // The keyboard protocol is on: the terminal reports keys as the
    // protocol says.
    void set_protocol(bool on) { protocol_ = on; }
    bool protocol() const { return protocol_; }
    // Forgets what is held (the protocol setting stays).
    void reset();

private:
    void feed_paste(unsigned char byte, KeyQueue& out);
    void paste_byte(unsigned char byte);
    void end_paste(KeyQueue& out);

    std::string held_;
    bool protocol_ = false;
    // A paste: its text so far (line breaks and tabs as blanks, other
    // control bytes dropped), and the bytes that may begin its end bracket.
    bool pasting_ = false;
    bool after_cr_ = false;  // the last byte was CR: an LF after it is the same line break
    bool break_last_ = false;  // the text so far ends in a line break's blank
    std::string paste_;
    std::string paste_held_;
};

constexpr int ESCAPE_DELAY_MS = 40;
constexpr int ESCAPE_DELAY_MAX_MS = 1000;
// How long the rest of a reply of the terminal, or of any sequence while
// the keyboard protocol is on, is waited for: no key is lost to the wait
// then, since the Esc key comes as a sequence of its own.
constexpr int SEQUENCE_WAIT_MS = 1000;

// The escape delay a text of ESCDELAY asks for: milliseconds, at most
// ESCAPE_DELAY_MAX_MS; ESCAPE_DELAY_MS when the text is absent, empty or not
// a number of milliseconds.
int parse_escape_delay(const char* text);

// The escape delay in force: ESCDELAY of the environment, read once.
int escape_delay_ms();
