// What the editing loop waits for: a key, a paste, a change of the
// terminal's size, or the end of input; and where it comes from.
#pragma once

#include <string>
#include <utility>

enum class EventKind {
    key,     // a key byte (0-255) or a command key (KEY_PC_HOME, KEY_PC_END)
    paste,   // text the terminal marked as pasted, to be typed, never a command
    resize,  // the terminal changed its size
    end,     // no more input (terminal hung up, read failed)
};

struct InputEvent {
    InputEvent() = default;
    InputEvent(EventKind k, int key_byte = 0, std::string pasted = std::string())
        : kind(k), key(key_byte), text(std::move(pasted)) {}

    EventKind kind = EventKind::end;
    int key = 0;       // EventKind::key only
    std::string text;  // EventKind::paste only: printable CP932 bytes and blanks
};

// A source of input events: the terminal, or what a test hands the loop.
class EventSource {
public:
    // Blocks until the next event.
    virtual InputEvent next() = 0;
    // Forgets what is left of the key press the last event began (the other
    // bytes of a character or of a key's string), so that the press is taken
    // whole.
    virtual void drop_pending() {}
    // Ends the input (EventKind::end) once no key came for `ms`
    // milliseconds (0: never); idle_limit_passed then says that it did.
    virtual void set_idle_limit(int ms) { (void)ms; }
    virtual bool idle_limit_passed() const { return false; }

protected:
    ~EventSource() = default;
};

// The terminal's keys through the key reader (read_key), which flushes the
// screen before it waits.
EventSource& keyboard_events();
