// Turns the bytes a terminal sends into key bytes: recognised escape
// sequences of the cursor, editing and function keys become the strings of
// the function-key table; unknown sequences are dropped whole; an ESC with
// nothing after it within the escape delay is the byte 0x1B. Text the
// terminal brackets as pasted ("\e[200~" ... "\e[201~") is delivered as one
// paste, never as keys.
// The decoder does no I/O: it is fed bytes and told when the delay passed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The keys that terminals send sequences for, in the order of the editing
// entries of the function-key table, then the function keys.
enum class TermKey {
    None,
    PageUp, PageDown, Insert, Delete, Up, Left, Right, Down, Home, End, ShiftHome,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    ShiftF1, ShiftF2, ShiftF3, ShiftF4, ShiftF5, ShiftF6, ShiftF7, ShiftF8, ShiftF9, ShiftF10,
    BackTab,
    PasteBegin, PasteEnd,  // the brackets around pasted text
};

// What the decoder delivers: key bytes (0-255), the PC keys that stand
// for a command of their own (KEY_PC_HOME, KEY_PC_END of keyboard.h), and
// pastes: KEY_PASTE_BEGIN, the text's bytes, KEY_PASTE_END.
using KeyQueue = std::vector<int>;

// The most bytes of text one paste keeps; the rest up to its end bracket is
// dropped. More than any field holds, so a paste cut here loses nothing
// that typing it would have kept.
constexpr std::size_t PASTE_MAX = 65536;
// How long a paste waits for its next byte before it counts as ended: a
// terminal that loses the end bracket does not keep the keys typed after it
// from being keys.
constexpr int PASTE_WAIT_MS = 1000;

class KeyDecoder {
public:
    // Feeds one byte; bytes ready for the program are appended to `out`.
    void feed(unsigned char byte, KeyQueue& out);
    // The wait passed with no further byte: a pending lone ESC is
    // delivered, a pending incomplete sequence is dropped, a paste without
    // its end bracket is delivered as far as it came.
    void timeout(KeyQueue& out);
    // Whether bytes are held back waiting for the rest of a sequence or of
    // a paste.
    bool pending() const { return !held_.empty() || pasting_; }
    // Whether a paste has begun and not ended: the wait is PASTE_WAIT_MS.
    bool pasting() const { return pasting_; }
    void reset();

private:
    void feed_paste(unsigned char byte, KeyQueue& out);
    void paste_byte(unsigned char byte);
    void end_paste(KeyQueue& out);

    std::string held_;
    // A paste: its text so far (line breaks and tabs as blanks, other
    // control bytes dropped), and the bytes that may begin its end bracket.
    bool pasting_ = false;
    bool after_cr_ = false;  // the last byte was CR: an LF after it is the same line break
    bool break_last_ = false;  // the text so far ends in a line break's blank
    std::string paste_;
    std::string paste_held_;
};

// Recognises a complete sequence (starting with ESC). Returns the key, or
// TermKey::None for a complete but unknown sequence. `complete` tells
// whether the bytes form a whole sequence yet.
TermKey decode_sequence(const std::string& seq, bool& complete);

// The bytes a key types: the string of its function-key table entry. The
// function keys type theirs only while function-key takeover is installed.
// Home and End type nothing here (they are commands of their own, see
// key_event); Shift+Home types the HOME/CLR entry, so that clearing stays one
// key away, and Shift+Tab the cursor-up entry, the previous field's key.
std::string key_string(TermKey key);
// KEY_PC_HOME or KEY_PC_END for Home and End, else 0.
int key_event(TermKey key);

constexpr int ESCAPE_DELAY_MS = 40;
constexpr int ESCAPE_DELAY_MAX_MS = 1000;

// The escape delay a text of ESCDELAY asks for: milliseconds, at most
// ESCAPE_DELAY_MAX_MS; ESCAPE_DELAY_MS when the text is absent, empty or not
// a number of milliseconds.
int parse_escape_delay(const char* text);

// The escape delay in force: ESCDELAY of the environment, read once.
int escape_delay_ms();
