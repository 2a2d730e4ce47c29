#include "editing/event_loop.h"

#include <string>
#include <utility>

#include "editing/key_map.h"

namespace {

void repaint_form(const LoopHooks& hooks) {
    if (hooks.repaint) hooks.repaint(hooks.context);
}

// The screen out to the terminal; a window that changed its size since is
// painted whole at its new size first (`redraw` then draws what the event
// drew at the old one).
template <class Redraw>
void flush_screen(Screen& screen, const LoopHooks& hooks, Redraw redraw) {
    while (!screen.flush()) {
        repaint_form(hooks);
        redraw();
    }
}

// The event after a key that needs another (a prefix key, a lead byte); a
// resize meanwhile repaints the form and waits on (a key begun is held, so
// the field is not drawn).
InputEvent next_after_key(EventSource& events, Screen& screen, const LoopHooks& hooks) {
    for (;;) {
        InputEvent e = events.next();
        if (e.kind != EventKind::resize) return e;
        repaint_form(hooks);
        flush_screen(screen, hooks, [] {});
    }
}

Action command(int code) { return {Action::COMMAND, 0, 0, code}; }

// What follows the key goes first, so that the field's drawing leaves the
// cursor in the field; then the event's one flush.
void show(FieldEditor& editor, Screen& screen, const LoopHooks& hooks) {
    auto draw = [&] {
        if (hooks.after_key) hooks.after_key(hooks.context);
        editor.draw(screen);
    };
    draw();
    flush_screen(screen, hooks, [&] {
        editor.form_repainted(screen);
        draw();
    });
}

// Types pasted text into the field. Nothing of a paste goes through the
// key maps, and typed text never leaves a field, so a paste never runs the
// form, leaves or switches a field.
void type_paste(FieldEditor& editor, const std::string& text, Screen& screen, const LoopHooks& hooks) {
    if (!editor.takes_paste()) return;
    editor.paste(text);
    show(editor, screen, hooks);
}

Action next_action(FieldEditor& editor, const KeyMaps& keys, EventSource& events, Screen& screen,
                   const LoopHooks& hooks) {
    for (;;) {
        InputEvent e = events.next();
        switch (e.kind) {
        case EventKind::resize:
            repaint_form(hooks);
            editor.form_repainted(screen);
            show(editor, screen, hooks);
            continue;
        case EventKind::end:
            return command(CMD_QUIT);
        case EventKind::paste:
            type_paste(editor, e.text, screen, hooks);
            continue;
        case EventKind::key:
            break;
        }
        int key = e.key;
        if (is_command_key(key)) {
            // A named key or one with modifiers: a command, or the keys it
            // types, through the key maps; never text.
            KeyMeaning meaning = command_key_meaning(keys, key);
            if (!meaning.bytes.empty()) {
                events.type_ahead(meaning.bytes);
                continue;
            }
            if (meaning.code == CMD_NONE) continue;
            return command(meaning.code);
        }
        switch (editor.use(key)) {
        case KeyUse::TEXT:
            return {Action::BYTE, key, 0, CMD_NONE};
        case KeyUse::LEAD: {
            // A paste instead of the second byte: the lead byte alone is
            // nothing, the paste is typed.
            InputEvent second = next_after_key(events, screen, hooks);
            if (second.kind == EventKind::end) return command(CMD_QUIT);
            if (second.kind == EventKind::paste) {
                type_paste(editor, second.text, screen, hooks);
                continue;
            }
            return {Action::PAIR, key, second.key, CMD_NONE};
        }
        case KeyUse::COMMAND: {
            InputEvent paste(EventKind::key);
            int code = read_command(key, keys, events, screen, hooks, &paste);
            if (paste.kind == EventKind::paste) {
                type_paste(editor, paste.text, screen, hooks);
                continue;
            }
            return command(code);
        }
        }
    }
}

}  // namespace

// Every byte the editor takes as text, a lead byte with the byte after it.
void FieldEditor::paste(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        int key = static_cast<unsigned char>(text[i]);
        switch (use(key)) {
        case KeyUse::TEXT:
            take({Action::BYTE, key, 0, CMD_NONE});
            break;
        case KeyUse::LEAD:
            if (i + 1 < text.size()) take({Action::PAIR, key, static_cast<unsigned char>(text[++i]), CMD_NONE});
            break;
        case KeyUse::COMMAND:
            break;
        }
    }
}

int read_command(int key, const KeyMaps& keys, EventSource& events, Screen& screen, const LoopHooks& hooks,
                 InputEvent* paste) {
    if (!is_prefix_key(keys, key)) return key_command(keys, key);
    InputEvent second = next_after_key(events, screen, hooks);
    if (second.kind == EventKind::end) return CMD_QUIT;
    if (second.kind == EventKind::paste) {
        if (paste) *paste = std::move(second);
        return CMD_NONE;
    }
    return prefix_command(keys, key, second.key);
}

int run_editor(FieldEditor& editor, const KeyMaps& keys, EventSource& events, Screen& screen,
               const LoopHooks& hooks) {
    editor.open(screen);
    for (;;) {
        show(editor, screen, hooks);
        Outcome outcome = editor.take(next_action(editor, keys, events, screen, hooks));
        if (outcome.leave) {
            editor.close(screen);
            return outcome.code;
        }
    }
}
