// The one place that waits for input while a field is edited. The loop
// takes events from a source, turns keys into actions (a typed byte, a
// double-byte character, a command code) and hands each to the editor of
// the field, which changes its state and says whether the field is left;
// the editor then draws the field from its state into the screen, and the
// loop flushes the screen once per event. A paste is typed: its characters
// are the actions, and the key maps never see its bytes.
#pragma once

#include <string>

#include "terminal/input_events.h"
#include "terminal/screen.h"

struct KeyMaps;

// What an editor is handed.
struct Action {
    enum Kind { BYTE, PAIR, COMMAND } kind;
    int key;     // BYTE, PAIR: the (first) byte
    int second;  // PAIR: the second byte of the character
    int code;    // COMMAND: the command code (CMD_...)
};

// How an editor takes a key: as text, as the first byte of a double-byte
// character (the loop waits for the second byte), or through the key map.
enum class KeyUse { TEXT, LEAD, COMMAND };

// An editor's answer to an action: stay in the field, or leave it with a
// code for the form loop.
struct Outcome {
    bool leave;
    int code;
};
inline Outcome stay() { return {false, 0}; }
inline Outcome leave_with(int code) { return {true, code}; }

// The editor of one field kind, holding what it keeps between keys.
class FieldEditor {
public:
    // Once, before the field is first drawn.
    virtual void open(Screen&) {}
    // How the key is taken; may replace it (a template folds letters).
    virtual KeyUse use(int& key) const = 0;
    virtual Outcome take(const Action& action) = 0;
    // Draws the field from the editor's state; after every action kept.
    virtual void draw(Screen& screen) = 0;
    // Once, when an action left the field (before the loop returns its code).
    virtual void close(Screen&) {}
    // After the whole form was painted again (a resize), before draw.
    virtual void form_repainted(Screen&) {}
    // Whether pasted text is typed into the field; false: a paste is ignored.
    virtual bool takes_paste() const { return true; }
    // Types pasted text: byte by byte through use and take, as typed
    // characters; a byte that is no text to the editor is dropped.
    virtual void paste(const std::string& text);

protected:
    ~FieldEditor() = default;
};

// What the owner of the loop does around the editor: paint the whole form
// again after a resize, and draw what follows each key (into the same
// flush as the key's echo). after_key runs when the field is entered and
// after every action kept, before the field is drawn; it may move the
// cursor, and leaves the attribute in force as it found it.
struct LoopHooks {
    void (*repaint)(void* context) = nullptr;
    void (*after_key)(void* context) = nullptr;
    void* context = nullptr;
};

// Runs the editor until it leaves the field; returns its code. The end of
// input is CMD_QUIT.
int run_editor(FieldEditor& editor, const KeyMaps& keys, EventSource& events, Screen& screen,
               const LoopHooks& hooks = {});

// The command for a key through the form's key maps; a prefix key waits for
// its second key (the end of input: CMD_QUIT). A paste that comes instead of
// the second key leaves the prefix meaning nothing (CMD_NONE); the paste is
// put in `*paste` when given, else dropped.
int read_command(int key, const KeyMaps& keys, EventSource& events, Screen& screen, const LoopHooks& hooks = {},
                 InputEvent* paste = nullptr);
