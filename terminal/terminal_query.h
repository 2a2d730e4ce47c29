// The start-up query round: what the terminal says it can do, asked once,
// and the keyboard protocol it offers, turned on and off.
//
// The sequences (\e is the escape byte 0x1B):
//   "\e[?u"          asks for the flags of the kitty keyboard protocol
//                    (answered "\e[?" flags "u" by a terminal that has it)
//   "\e[?2026$p"     asks whether synchronized output is known
//                    (answered "\e[?2026;" n "$y": 1 or 2, it is)
//   "\e[c"           asks for the primary device attributes (answered
//                    "\e[?" ... "c" by every terminal: the last answer)
//   "\e[>1u" "\e[<u" term_key_protocol: the protocol's flag 1 pushed
//                    (every key that is no text comes as a sequence, Esc as
//                    "\e[27u") and popped again
// The three queries go out in one write; the replies come back on the
// keyboard among whatever the user types meanwhile.
#pragma once

#include <string>

class Keyboard;

struct TerminalAnswers {
    bool key_protocol = false;         // a flags reply came before the attributes
    bool synchronized_output = false;  // the mode is known, set or reset
    bool answered = false;             // the attributes reply came in time
};

// How long the round waits for the attributes reply, in all.
constexpr int QUERY_WAIT_MS = 100;

// Sorts the bytes that come back after the queries: each reply ("\e[?" up
// to its final byte) is taken whole, split across reads or not; everything
// else is typed, and kept in order. No I/O of its own.
class ReplyScanner {
public:
    // Feeds one byte; typed bytes are appended to `typed`. Returns whether
    // the attributes reply has come: the round is over.
    bool feed(unsigned char byte, std::string& typed);
    // The round is over: bytes held that begin no reply are typed; a reply
    // begun is typed too, for the key decoder, which drops replies whole.
    void finish(std::string& typed);
    const TerminalAnswers& answers() const { return answers_; }

private:
    void take_reply();

    std::string held_;
    bool overlong_ = false;  // a reply longer than any that is read: dropped
    TerminalAnswers answers_;
};

// Writes the queries to the terminal's screen now, once, so that the
// terminal answers while start-up goes on; query_terminal reads the replies.
// The terminal must not echo them meanwhile (terminal_save_and_quiet).
void send_terminal_queries();
// Whether queries were sent and their replies not read yet.
bool terminal_queries_pending();
// Asks the terminal of the key reader, once: writes the queries to the
// screen unless they were sent already, then reads the keyboard until the
// attributes reply, at most QUERY_WAIT_MS after they were sent; bytes typed
// meanwhile go to the reader as keys, in order. The answers are kept
// (terminal_answers).
TerminalAnswers query_terminal(Keyboard& keyboard);
// What the round found (nothing before it or without one).
const TerminalAnswers& terminal_answers();

// Pushes (on) or pops the keyboard protocol's flag 1 and tells the
// terminal's key reader; nothing when the terminal has no protocol or it is
// already so.
void term_key_protocol(bool on);
bool term_key_protocol_on();
// Tests: no answers, the protocol off.
void terminal_query_reset();
