#include "editing/event_loop.h"

#include "editing/key_map.h"

namespace {

void repaint_form(const LoopHooks& hooks) {
    if (hooks.repaint) hooks.repaint(hooks.context);
}

// The next key; a resize meanwhile repaints the form and waits on (a key
// begun is held, so the field is not drawn). False at the end of input.
bool next_key(EventSource& events, const LoopHooks& hooks, int& key) {
    for (;;) {
        InputEvent e = events.next();
        if (e.kind == EventKind::resize) {
            repaint_form(hooks);
            continue;
        }
        if (e.kind == EventKind::end) return false;
        key = e.key;
        return true;
    }
}

Action command(int code) { return {Action::COMMAND, 0, 0, code}; }

void show(FieldEditor& editor, const LoopHooks& hooks) {
    editor.draw();
    if (hooks.after_key) hooks.after_key(hooks.context);
}

Action next_action(FieldEditor& editor, const KeyMaps& keys, EventSource& events, const LoopHooks& hooks) {
    for (;;) {
        InputEvent e = events.next();
        if (e.kind == EventKind::resize) {
            repaint_form(hooks);
            editor.form_repainted();
            show(editor, hooks);
            continue;
        }
        if (e.kind == EventKind::end) return command(CMD_QUIT);
        int key = e.key;
        switch (editor.use(key)) {
        case KeyUse::TEXT:
            return {Action::BYTE, key, 0, CMD_NONE};
        case KeyUse::LEAD: {
            int second = 0;
            if (!next_key(events, hooks, second)) return command(CMD_QUIT);
            return {Action::PAIR, key, second, CMD_NONE};
        }
        case KeyUse::COMMAND:
            return command(read_command(key, keys, events, hooks));
        }
    }
}

}  // namespace

int read_command(int key, const KeyMaps& keys, EventSource& events, const LoopHooks& hooks) {
    if (!is_prefix_key(keys, key)) return key_command(keys, key);
    int second = 0;
    if (!next_key(events, hooks, second)) return CMD_QUIT;
    return prefix_command(keys, key, second);
}

int run_editor(FieldEditor& editor, const KeyMaps& keys, EventSource& events, const LoopHooks& hooks) {
    editor.open();
    for (;;) {
        show(editor, hooks);
        Outcome outcome = editor.take(next_action(editor, keys, events, hooks));
        if (outcome.leave) return outcome.code;
    }
}
