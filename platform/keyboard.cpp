#include "platform/keyboard.h"

#include <cerrno>
#include <unistd.h>

#include "platform/signals.h"
#include "platform/streams.h"

namespace {
bool feeding = false;
std::string fed;
std::size_t fed_pos = 0;
}  // namespace

void keyboard_feed(const std::string& bytes) {
    if (!feeding) {
        fed.clear();
        fed_pos = 0;
    }
    feeding = true;
    fed += bytes;
}

void keyboard_reset() {
    feeding = false;
    fed.clear();
    fed_pos = 0;
}

int read_key() {
    flush_all_streams();
    if (feeding) {
        if (fed_pos >= fed.size()) return KEY_END;
        return static_cast<unsigned char>(fed[fed_pos++]);
    }
    for (;;) {
        unsigned char byte;
        ssize_t n = ::read(0, &byte, 1);
        if (n == 1) return byte;
        if (n < 0 && errno == EINTR) {
            check_termination();
            continue;
        }
        return KEY_END;
    }
}
