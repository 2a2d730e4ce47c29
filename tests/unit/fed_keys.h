// Bytes handed to the key reader by a test in place of the terminal: typed
// bytes, resizes and passings of the escape delay among them, and the end
// of input once everything has been read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "terminal/keyboard.h"

class FedKeys final : public KeyBytes {
public:
    FedKeys& add(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }
    // A resize comes once the bytes fed so far have been read and nothing
    // is held.
    FedKeys& resize() {
        resizes_.push_back(bytes_.size());
        return *this;
    }
    // The escape delay passes after the bytes fed so far: a held ESC or half
    // sequence is then given out or dropped, as after a real wait.
    FedKeys& timeout() {
        timeouts_.push_back(bytes_.size());
        return *this;
    }

    Got read(unsigned char& byte, int wait_ms) override {
        bool waiting = wait_ms >= 0;  // something is held
        if (next_resize_ < resizes_.size() && resizes_[next_resize_] <= pos_ && !waiting) {
            ++next_resize_;
            return Got::RESIZE;
        }
        while (next_timeout_ < timeouts_.size() && timeouts_[next_timeout_] < pos_) ++next_timeout_;
        if (next_timeout_ < timeouts_.size() && timeouts_[next_timeout_] == pos_) {
            ++next_timeout_;
            if (waiting) return Got::TIMEOUT;
        }
        if (pos_ < bytes_.size()) {
            byte = static_cast<unsigned char>(bytes_[pos_++]);
            return Got::BYTE;
        }
        // Nothing more follows what is held.
        return waiting ? Got::TIMEOUT : Got::END;
    }

private:
    std::string bytes_;
    std::size_t pos_ = 0;
    std::vector<std::size_t> resizes_;  // positions in bytes_ where a resize comes
    std::size_t next_resize_ = 0;
    std::vector<std::size_t> timeouts_;  // positions in bytes_ where the delay passes
    std::size_t next_timeout_ = 0;
};

// A key reader over fed bytes.
struct FedKeyboard {
    FedKeys fed;
    Keyboard keyboard{fed};
};
