// What the editing loop waits for: a key, a paste, a change of the
// terminal's size, or the end of input; where it comes from; and the codes
// of the keys themselves.
#pragma once

#include <string>
#include <utility>

// A key is a code: a typed byte (0-255; the control keys as their control
// bytes: Esc 0x1B, Enter 0x0D, Tab 0x09, Backspace 0x08, Ctrl+A 0x01), or a
// named key of its own (KEY_PC_...), each with the modifiers held (MOD_...)
// above its bits. A byte with no modifier is the byte itself, so typed text
// stays what it was; every other key is a command key (is_command_key).
enum : int {
    KEY_PC_HOME = 0x100,  // with a control character as their low byte, so
    KEY_PC_END,           // that no editor takes them for text
    KEY_PC_UP,
    KEY_PC_DOWN,
    KEY_PC_LEFT,
    KEY_PC_RIGHT,
    KEY_PC_PAGE_UP,
    KEY_PC_PAGE_DOWN,
    KEY_PC_INSERT,
    KEY_PC_DELETE,
    KEY_PC_F1,  // F1 to F12 in order
    KEY_PC_F12 = KEY_PC_F1 + 11,
};

enum : int {
    MOD_SHIFT = 1,
    MOD_ALT = 2,
    MOD_CTRL = 4,
};

constexpr int KEY_BASE_BITS = 9;
constexpr int KEY_BASE_MASK = (1 << KEY_BASE_BITS) - 1;

// A key and the modifiers held with it as one code.
constexpr int key_code(int base, int mods) { return base | mods << KEY_BASE_BITS; }
// The key without its modifiers: a byte or KEY_PC_...
constexpr int key_base(int key) { return key & KEY_BASE_MASK; }
constexpr int key_mods(int key) { return key >> KEY_BASE_BITS; }
// A named key or a key with modifiers: never text, always looked up.
constexpr bool is_command_key(int key) { return key >= 0x100; }

// What the key reader gives besides keys: events, all negative.
enum : int {
    KEY_END = -1,     // no more input (terminal hung up, read failed)
    KEY_RESIZE = -2,  // the terminal changed its size (noted through the wake-up pipe)
    // A paste: its text's bytes come between these two (next() gives it as
    // one event).
    KEY_PASTE_BEGIN = -3,
    KEY_PASTE_END = -4,
};
constexpr bool is_key_event(int key) { return key < 0; }

enum class EventKind {
    key,     // a key: a byte, or a command key with its modifiers (key_code)
    paste,   // text the terminal marked as pasted, to be typed, never a command
    resize,  // the terminal changed its size
    end,     // no more input (terminal hung up, read failed)
};

struct InputEvent {
    InputEvent() = default;
    InputEvent(EventKind k, int key_byte = 0, std::string pasted = std::string())
        : kind(k), key(key_byte), text(std::move(pasted)) {}

    // The key without modifiers, and the modifiers (MOD_...).
    int base() const { return key_base(key); }
    int mods() const { return key_mods(key); }

    EventKind kind = EventKind::end;
    int key = 0;       // EventKind::key only: the key and its modifiers (key_code)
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
    // Puts bytes before everything not yet given out, each to come as a key
    // of its own: what a named key types.
    virtual void type_ahead(const std::string& bytes) = 0;

protected:
    ~EventSource() = default;
};

// The terminal's keys through the key reader (read_key), which flushes the
// screen before it waits.
EventSource& keyboard_events();
