// What the editing loop waits for: a key, a change of the terminal's size,
// or the end of input; and where it comes from.
#pragma once

enum class EventKind {
    key,     // a key byte (0-255) or a command key (KEY_PC_HOME, KEY_PC_END)
    resize,  // the terminal changed its size
    end,     // no more input (terminal hung up, read failed)
};

struct InputEvent {
    EventKind kind;
    int key;  // EventKind::key only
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

protected:
    ~EventSource() = default;
};

// The terminal's keys through the key reader (read_key), which flushes the
// screen before it waits.
EventSource& keyboard_events();
