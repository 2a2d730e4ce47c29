#include "terminal/keyboard.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "platform/signals.h"
#include "platform/state_reset.h"
#include "platform/streams.h"

namespace {

// How long the rest of a multi-byte character typed on the terminal is
// waited for, whatever ESCDELAY says.
constexpr int CHARACTER_WAIT_MS = 50;

// Bytes typed before the program read the terminal, taken first.
std::string typed_ahead;
std::size_t typed_ahead_taken = 0;


// Standard input and the wake-up pipe.
class TerminalBytes final : public KeyBytes {
public:
    // Reads one byte; with a wait limit, gives up after it. The wait also
    // watches the wake-up pipe, which it empties: a terminating signal ends
    // the program through its exit handlers, a resize is handed up.
    Got read(unsigned char& byte, int wait_ms) override {
        Got got;
        read_some(&byte, 1, wait_ms, got);
        return got;
    }

    std::size_t read_some(unsigned char* out, std::size_t cap, int wait_ms, Got& got) override {
        got = Got::BYTE;
        if (typed_ahead_taken < typed_ahead.size()) {
            std::size_t n = std::min(cap, typed_ahead.size() - typed_ahead_taken);
            std::copy_n(typed_ahead.data() + typed_ahead_taken, n, out);
            typed_ahead_taken += n;
            return n;
        }
        for (;;) {
            check_termination();
            pollfd fds[2] = {{0, POLLIN, 0}, {wakeup_fd(), POLLIN, 0}};
            int r = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, wait_ms);
            if (r == 0) {
                got = Got::TIMEOUT;
                return 0;
            }
            if (r < 0) {
                if (errno == EINTR) continue;
                got = Got::END;
                return 0;
            }
            if (fds[1].fd >= 0 && fds[1].revents != 0 && drain_wakeup()) {
                check_termination();
                got = Got::RESIZE;
                return 0;
            }
            if (fds[0].revents == 0) continue;  // woken by a signal: checked above
            ssize_t n = ::read(0, out, cap);
            if (n > 0) return static_cast<std::size_t>(n);
            if (n < 0 && errno == EINTR) continue;
            got = Got::END;
            return 0;
        }
    }
};

}  // namespace

// Hands the CP932 bytes the assembler gave on to the decoder.
void Keyboard::decode_assembled() {
    for (char b : assembled_) decoder_.feed(static_cast<unsigned char>(b), ready_);
    assembled_.clear();
}

// Takes one byte as typed: the CP932 bytes of a whole character go on to
// the decoder.
void Keyboard::take_typed(unsigned char byte) {
    assembler_.feed(static_cast<char>(byte), assembled_);
    decode_assembled();
}

// No more bytes come for now: a character left unfinished goes on as the
// codes of its bytes.
void Keyboard::give_up_typed() {
    assembler_.flush(assembled_);
    decode_assembled();
}

// Feeds the decoder until it has key bytes ready (0), or gives the event
// that came first. A sequence begun stays held across a resize.
int Keyboard::fill_ready() {
    ready_.clear();
    ready_pos_ = 0;
    // Once the idle limit has passed, the input stays ended.
    if (idle_passed_) return KEY_END;
    while (ready_.empty()) {
        unsigned char byte = 0;
        // A held ESC waits for the rest of its sequence, a paste for its
        // end bracket however long it takes. The bytes of one character
        // come together, but a slow link may part them: a character begun
        // waits at least CHARACTER_WAIT_MS for the rest. With nothing begun,
        // the wait for the next key lasts at most the idle limit.
        int wait = -1;
        bool idle_wait = false;
        if (decoder_.pasting()) {
            wait = -1;
        } else if (decoder_.reply_pending() || (decoder_.pending() && decoder_.protocol())) {
            wait = SEQUENCE_WAIT_MS;
        } else if (decoder_.pending()) {
            wait = escape_delay_ms();
        } else if (!assembler_.waiting() && idle_limit_ms_ > 0) {
            wait = idle_limit_ms_;
            idle_wait = true;
        }
        if (assembler_.waiting()) wait = std::max(wait, CHARACTER_WAIT_MS);
        KeyBytes::Got got = KeyBytes::Got::BYTE;
        if (early_pos_ < early_.size()) {
            byte = static_cast<unsigned char>(early_[early_pos_++]);
            if (early_pos_ == early_.size()) {
                early_.clear();
                early_pos_ = 0;
            }
        } else {
            got = bytes_.read(byte, wait);
        }
        if (got == KeyBytes::Got::RESIZE) return KEY_RESIZE;
        if (got == KeyBytes::Got::BYTE) {
            take_typed(byte);
        } else if (assembler_.waiting()) {
            give_up_typed();
        } else if (got == KeyBytes::Got::END && decoder_.pending()) {
            decoder_.end_of_input(ready_);
            if (ready_.empty()) return KEY_END;
        } else if (decoder_.pending()) {
            decoder_.timeout(ready_);
        } else if (got == KeyBytes::Got::END) {
            return KEY_END;
        } else if (idle_wait) {
            // No key for the whole limit: the input ends here.
            idle_passed_ = true;
            return KEY_END;
        }
    }
    return 0;
}

void Keyboard::type_ahead(const std::string& bytes) {
    if (ready_pos_ >= ready_.size()) {
        ready_.clear();
        ready_pos_ = 0;
    }
    KeyQueue keys;
    for (char c : bytes) keys.push_back(static_cast<unsigned char>(c));
    ready_.insert(ready_.begin() + static_cast<std::ptrdiff_t>(ready_pos_), keys.begin(), keys.end());
}

// The bytes are read first, one by one, as if they came from the terminal.
void Keyboard::take_bytes(const std::string& bytes) { early_.append(bytes); }

void Keyboard::reset() {
    idle_limit_ms_ = 0;
    idle_passed_ = false;
    assembler_ = KeyAssembler();
    assembled_.clear();
    decoder_.reset();
    decoder_.set_protocol(false);
    early_.clear();
    early_pos_ = 0;
    ready_.clear();
    ready_pos_ = 0;
}

int Keyboard::read_key() {
    flush_all_streams();
    if (ready_pos_ >= ready_.size()) {
        int event = fill_ready();
        if (event != 0) return event;
    }
    return ready_[ready_pos_++];
}

InputEvent Keyboard::next() {
    int key = read_key();
    if (key == KEY_PASTE_BEGIN) {
        // The decoder hands a paste over whole, its end with it.
        InputEvent paste(EventKind::paste);
        while (ready_pos_ < ready_.size() && ready_[ready_pos_] != KEY_PASTE_END)
            paste.text.push_back(static_cast<char>(ready_[ready_pos_++]));
        ++ready_pos_;
        return paste;
    }
    if (key == KEY_RESIZE) return {EventKind::resize};
    if (is_key_event(key)) return {EventKind::end};
    return {EventKind::key, key, std::string()};
}

void keyboard_type_ahead(const std::string& bytes) {
    typed_ahead = bytes;
    typed_ahead_taken = 0;
}

Keyboard& terminal_keyboard() {
    static TerminalBytes bytes;
    static Keyboard keyboard(bytes);
    return keyboard;
}

int read_key() { return terminal_keyboard().read_key(); }

EventSource& keyboard_events() { return terminal_keyboard(); }

static void keyboard_reset() {
    terminal_keyboard().reset();
    keyboard_type_ahead("");
}
static const StateReset state_reset{"keyboard", ResetStage::platform, keyboard_reset};
