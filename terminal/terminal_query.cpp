#include "terminal/terminal_query.h"

#include <chrono>
#include <cstring>

#include "platform/state_reset.h"
#include "platform/streams.h"
#include "terminal/keyboard.h"
#include "terminal/screen.h"

namespace {

constexpr unsigned char ESC = 0x1B;
// The longest reply read; a longer one is dropped whole all the same.
constexpr std::size_t REPLY_MAX = 64;

constexpr char QUERIES[] = "\x1b[?u\x1b[?2026$p\x1b[c";

TerminalAnswers answers;
bool protocol_pushed = false;
// Queries written whose replies are not read yet, and until when to wait.
bool queries_pending = false;
std::chrono::steady_clock::time_point replies_until;

bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
bool in_sequence(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// Whether text[from, to) is a decimal number.
bool all_digits(const std::string& text, std::size_t from, std::size_t to) {
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

}  // namespace

// Replies are "\e[?" ... final byte: the flags "\e[?" digits "u", the mode
// report "\e[?2026;" n "$y", the attributes "\e[?" ... "c". held_ holds a
// reply begun (from its ESC), or an ESC or ESC "[" that may begin one.
bool ReplyScanner::feed(unsigned char byte, std::string& typed) {
    if (held_.empty()) {
        if (byte == ESC) {
            held_.push_back(static_cast<char>(byte));
        } else {
            typed.push_back(static_cast<char>(byte));
        }
        return false;
    }
    if (held_.size() == 1 || held_.size() == 2) {
        const char expected = held_.size() == 1 ? '[' : '?';
        if (byte == static_cast<unsigned char>(expected)) {
            held_.push_back(static_cast<char>(byte));
            return false;
        }
        // No reply: what was held is typed, and the byte starts afresh.
        typed += held_;
        held_.clear();
        return feed(byte, typed);
    }
    if (!in_sequence(byte)) {
        // A reply cut short: it is dropped, and the byte starts afresh.
        held_.clear();
        overlong_ = false;
        return feed(byte, typed);
    }
    if (held_.size() < REPLY_MAX) {
        held_.push_back(static_cast<char>(byte));
    } else {
        overlong_ = true;
    }
    if (!is_final(byte)) return false;
    bool attributes = byte == 'c';
    if (!overlong_) take_reply();
    held_.clear();
    overlong_ = false;
    if (attributes) answers_.answered = true;
    return attributes;
}

void ReplyScanner::take_reply() {
    const std::string& r = held_;
    const std::size_t end = r.size() - 1;  // the final byte
    const char final = r[end];
    if (final == 'u' && (end == 3 || all_digits(r, 3, end))) {
        if (!answers_.answered) answers_.key_protocol = true;
        return;
    }
    static const char MODE[] = "\x1b[?2026;";
    const std::size_t mode_length = sizeof MODE - 1;
    if (final == 'y' && r.size() == mode_length + 3 && r.compare(0, mode_length, MODE) == 0 &&
        r[end - 1] == '$') {
        char n = r[mode_length];
        if (n == '1' || n == '2') answers_.synchronized_output = true;
    }
}

void ReplyScanner::finish(std::string& typed) {
    typed += held_;
    held_.clear();
    overlong_ = false;
}

void send_terminal_queries() {
    if (queries_pending) return;
    // After what the screen holds (the user's screen put away), in one write.
    Screen& screen = terminal_screen();
    screen.control(QUERIES);
    screen.flush();
    queries_pending = true;
    replies_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(QUERY_WAIT_MS);
}

bool terminal_queries_pending() { return queries_pending; }

TerminalAnswers query_terminal(Keyboard& keyboard) {
    send_terminal_queries();
    queries_pending = false;
    Screen& screen = terminal_screen();
    ReplyScanner scanner;
    std::string typed;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = replies_until;
    bool over = false;
    while (!over) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) break;
        // The replies come in a few reads, not a read a byte.
        unsigned char bytes[256];
        KeyBytes::Got got;
        std::size_t n = keyboard.bytes().read_some(bytes, sizeof bytes, static_cast<int>(left), got);
        for (std::size_t i = 0; i < n; ++i) {
            if (over) {
                typed += static_cast<char>(bytes[i]);  // typed after the last reply
            } else {
                over = scanner.feed(bytes[i], typed);
            }
        }
        if (n == 0 && got != KeyBytes::Got::RESIZE) break;  // the wait passed, or no more input
        // A resize before the first painting changes nothing: the painting
        // takes the size afresh.
    }
    scanner.finish(typed);
    keyboard.take_bytes(typed);
    answers = scanner.answers();
    screen.set_synchronized_output(answers.synchronized_output);
    return answers;
}

const TerminalAnswers& terminal_answers() { return answers; }

void term_key_protocol(bool on) {
    if (!answers.key_protocol || on == protocol_pushed) return;
    terminal_screen().control(on ? "\x1b[>1u" : "\x1b[<u");
    protocol_pushed = on;
    terminal_keyboard().set_protocol(on);
}

bool term_key_protocol_on() { return protocol_pushed; }

void terminal_query_reset() {
    answers = TerminalAnswers();
    protocol_pushed = false;
    queries_pending = false;
}

static const StateReset state_reset{"terminal query", ResetStage::platform, terminal_query_reset};
