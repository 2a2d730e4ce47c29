// Input events handed to the editing loop by a test: keys as bytes (no
// decoding: each byte is a key), pastes and resizes between them, and the
// end of input once everything has been taken.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "terminal/input_events.h"

class ScriptedEvents final : public EventSource {
public:
    explicit ScriptedEvents(const std::string& keys = "") { add(keys); }

    ScriptedEvents& add(const std::string& keys) {
        for (char c : keys) events_.push_back({EventKind::key, static_cast<unsigned char>(c)});
        return *this;
    }
    ScriptedEvents& key(int key) {
        events_.push_back({EventKind::key, key});
        return *this;
    }
    // Text the terminal marked as pasted.
    ScriptedEvents& paste(const std::string& text) {
        events_.push_back({EventKind::paste, 0, text});
        return *this;
    }
    ScriptedEvents& resize() {
        events_.push_back({EventKind::resize, 0});
        return *this;
    }

    InputEvent next() override {
        if (events_.empty()) {
            ++ends_;
            return {EventKind::end, 0};
        }
        InputEvent e = events_.front();
        events_.pop_front();
        return e;
    }
    void type_ahead(const std::string& bytes) override {
        for (auto c = bytes.rbegin(); c != bytes.rend(); ++c)
            events_.push_front({EventKind::key, static_cast<unsigned char>(*c)});
    }
    // Every event taken, and the end not asked for.
    bool used_up() const { return events_.empty() && ends_ == 0; }
    std::size_t left() const { return events_.size(); }
    int next_key() const { return events_.empty() ? -1 : events_.front().key; }

private:
    std::deque<InputEvent> events_;
    int ends_ = 0;
};
