#include "platform/keyboard.h"

#include "platform/input_events.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/locale_codec.h"
#include "platform/signals.h"
#include "platform/state_reset.h"
#include "platform/streams.h"

namespace {

// How long the rest of a multi-byte character typed on the terminal is
// waited for, whatever ESCDELAY says.
constexpr int CHARACTER_WAIT_MS = 50;

bool feeding = false;
std::string fed;
std::size_t fed_pos = 0;
std::vector<std::size_t> fed_resizes;  // positions in `fed` where a resize comes
std::vector<std::size_t> fed_timeouts;  // positions in `fed` where the delay passes
std::size_t fed_timeout_next = 0;

KeyAssembler assembler;  // typed characters of the locale to CP932 bytes
KeyDecoder decoder;
std::string assembled;
KeyQueue ready;  // decoded keys not yet handed out
std::size_t ready_pos = 0;

// Hands the CP932 bytes the assembler gave on to the decoder.
void decode_assembled() {
    for (char b : assembled) decoder.feed(static_cast<unsigned char>(b), ready);
    assembled.clear();
}

// Takes one byte as typed: the CP932 bytes of a whole character go on to
// the decoder.
void take_typed(unsigned char byte) {
    assembler.feed(static_cast<char>(byte), assembled);
    decode_assembled();
}

// No more bytes come for now: a character left unfinished goes on as the
// codes of its bytes.
void give_up_typed() {
    assembler.flush(assembled);
    decode_assembled();
}

enum class Raw { Byte, Timeout, End, Resize };

// Reads one byte from standard input; with a wait limit (-1: none), gives
// up after it. The wait also watches the wake-up pipe, which it empties: a
// terminating signal ends the program through its exit handlers, a resize
// is handed up as an event.
Raw read_raw(unsigned char& byte, int wait_ms) {
    for (;;) {
        check_termination();
        pollfd fds[2] = {{0, POLLIN, 0}, {wakeup_fd(), POLLIN, 0}};
        int r = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, wait_ms);
        if (r == 0) return Raw::Timeout;
        if (r < 0) {
            if (errno == EINTR) continue;
            return Raw::End;
        }
        if (fds[1].fd >= 0 && fds[1].revents != 0 && drain_wakeup()) {
            check_termination();
            return Raw::Resize;
        }
        if (fds[0].revents == 0) continue;  // woken by a signal: checked above
        ssize_t n = ::read(0, &byte, 1);
        if (n == 1) return Raw::Byte;
        if (n < 0 && errno == EINTR) continue;
        return Raw::End;
    }
}

// Feeds the decoder until it has key bytes ready (0), or gives the event
// that came first. A sequence begun stays held across a resize.
int fill_ready() {
    ready.clear();
    ready_pos = 0;
    while (ready.empty()) {
        if (feeding) {
            if (!fed_resizes.empty() && fed_resizes.front() <= fed_pos && !decoder.pending()) {
                fed_resizes.erase(fed_resizes.begin());
                return KEY_RESIZE;
            }
            while (fed_timeout_next < fed_timeouts.size() && fed_timeouts[fed_timeout_next] < fed_pos) {
                ++fed_timeout_next;
            }
            bool waited = fed_timeout_next < fed_timeouts.size() && fed_timeouts[fed_timeout_next] == fed_pos;
            if (waited) ++fed_timeout_next;
            if (waited && assembler.waiting()) {
                give_up_typed();
            } else if (waited && decoder.pending()) {
                decoder.timeout(ready);
            } else if (fed_pos < fed.size()) {
                take_typed(static_cast<unsigned char>(fed[fed_pos++]));
            } else if (assembler.waiting()) {
                give_up_typed();
            } else if (decoder.pending()) {
                decoder.timeout(ready);  // nothing more follows a held ESC
            } else {
                return KEY_END;
            }
            continue;
        }
        unsigned char byte = 0;
        // A held ESC waits for the rest of its sequence. The bytes of one
        // character come together, but a slow link may part them: a
        // character begun waits at least CHARACTER_WAIT_MS for the rest.
        int wait = -1;
        if (decoder.pending()) wait = escape_delay_ms();
        if (assembler.waiting()) wait = std::max(wait, CHARACTER_WAIT_MS);
        Raw got = read_raw(byte, wait);
        if (got == Raw::Resize) return KEY_RESIZE;
        if (got == Raw::Byte) {
            take_typed(byte);
        } else if (assembler.waiting()) {
            give_up_typed();
        } else if (decoder.pending()) {
            decoder.timeout(ready);
        } else if (got == Raw::End) {
            return KEY_END;
        }
    }
    return 0;
}

void clear_state() {
    fed.clear();
    fed_pos = 0;
    assembler = KeyAssembler();
    assembled.clear();
    fed_timeouts.clear();
    fed_timeout_next = 0;
    fed_resizes.clear();
    decoder.reset();
    ready.clear();
    ready_pos = 0;
}

}  // namespace

void keyboard_feed(const std::string& bytes) {
    if (!feeding) clear_state();
    feeding = true;
    fed += bytes;
}

void keyboard_feed_resize() {
    if (!feeding) clear_state();
    feeding = true;
    fed_resizes.push_back(fed.size());
}

void keyboard_feed_timeout() {
    if (!feeding) clear_state();
    feeding = true;
    fed_timeouts.push_back(fed.size());
}

void keyboard_reset() {
    feeding = false;
    clear_state();
}
static const StateReset state_reset{"keyboard", ResetStage::platform, keyboard_reset};

int read_key() {
    flush_all_streams();
    if (ready_pos >= ready.size()) {
        int event = fill_ready();
        if (event != 0) return event;
    }
    return ready[ready_pos++];
}

namespace {

class KeyboardEvents final : public EventSource {
public:
    InputEvent next() override {
        int key = read_key();
        if (key == KEY_RESIZE) return {EventKind::resize, 0};
        if (is_key_event(key)) return {EventKind::end, 0};
        return {EventKind::key, key};
    }
};

}  // namespace

EventSource& keyboard_events() {
    static KeyboardEvents events;
    return events;
}
