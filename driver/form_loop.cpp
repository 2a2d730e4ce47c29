#include "driver/form_loop.h"

#include "driver/commands.h"
#include "driver/paint.h"
#include "driver/startup.h"
#include "editing/field_editors.h"
#include "editing/key_map.h"
#include "editing/text_editor.h"
#include "errors/error_report.h"
#include "model/field_kinds.h"
#include "model/linking.h"
#include "platform/input_method.h"
#include "platform/state_reset.h"
#include "platform/streams.h"
#include "script/settings.h"
#include "text/sjis.h"
#include "text/terminal_strings.h"

namespace {

constexpr int SAVED_MAX = 79;  // saved copies and the search pattern: 79 bytes and a NUL

// Shared by every field: the value a text-valued (or number) field had
// before the last command that replaced it.
char text_saved[SAVED_MAX + 1];
char number_saved[SAVED_MAX + 1];

// The history search series: its pattern, the node where it stops, and
// whether the next search starts with the neighbour of its start node.
char search_pattern[SAVED_MAX + 1];
StringNode* search_stop = nullptr;
bool search_first = true;
// The field being edited, whose editor draws it again after a repaint.
const Field* edited_field = nullptr;

// Saves the value before a command replaces it (clear, default).
void save_value(const Field* f) {
    if (text_valued(f)) {
        sjis_copy(text_saved, f->value, SAVED_MAX);
    } else if (is_number(f)) {
        sjis_copy(number_saved, f->value, SAVED_MAX);
    }
}

StringNode* search_history(int code, StringNode* head, bool first, StringNode* start) {
    int level = settings.search_level;
    bool fold = level == 2 || level == 4;
    bool prefix = level <= 2;
    if (code == CMD_HISTORY_BACK) {
        return prefix ? ring_find_prefix_prev(first, head, start, search_stop, search_pattern, fold)
                      : ring_find_text_prev(first, head, start, search_stop, search_pattern, fold);
    }
    return prefix ? ring_find_prefix_next(first, head, start, search_stop, search_pattern, fold)
                  : ring_find_text_next(first, head, start, search_stop, search_pattern, fold);
}

// CMD_HISTORY_BACK / CMD_HISTORY_FORWARD on a text field: a step to the
// neighbouring history string, or one search of a series for the value the
// user typed.
void history_command(int code, Field* field, char* saved, int16_t& edited, bool& series) {
    StringNode* head = field->strings;
    if (head->next == head) return;
    sjis_copy(saved, field->value, SAVED_MAX);
    int level = settings.search_level;

    if (level != 0 && edited) {
        sjis_copy(search_pattern, field->value, SAVED_MAX);
        search_stop = field->browse;
        series = true;
        StringNode* hit = search_history(code, head, true, field->browse);
        if (hit) {
            field->browse = hit;
            sjis_copy(field->value, hit->text, field->width);
            search_first = false;
            edited = 0;
        }
        return;
    }
    if (level != 0 && series) {
        StringNode* hit = search_history(code, head, search_first, field->browse);
        if (hit) {
            field->browse = hit;
            sjis_copy(field->value, hit->text, field->width);
            search_first = false;
        } else {
            field->browse = search_stop;
            sjis_copy(field->value, search_pattern, field->width);
            search_first = true;
        }
        return;
    }
    StringNode* node = field->browse;
    node = code == CMD_HISTORY_BACK ? node->prev : node->next;
    if (node == head) node = code == CMD_HISTORY_BACK ? node->prev : node->next;
    field->browse = node;
    sjis_copy(field->value, node->text, field->width);
}

// The editor of the field's kind; a read-only text field has none and
// keeps the last code, so that it is passed over in the same direction.
int edit_field(Field* f, int last, int16_t& edited) {
    if (all_read_only_flag) return wait_command();
    if (edited_as_text(f)) {
        return edit_text(f->value, f->width, f->column, f->row, f->cursor, edited);
    }
    if (is_template(f)) {
        return edit_template(f->value, f->width, f->column, f->row, f->cursor, template_text(f),
                             template_set(f), f->flags);
    }
    if (is_number(f)) {
        return edit_number(f->value, f->width, f->column, f->row, f->flags, ignore_set(f));
    }
    if (is_select(f)) {
        return edit_selection(first_label(f), choice_count(f), f->column, f->row, current_choice(f),
                              is_underlined(f) ? TS_UNDERLINE : TS_REVERSE);
    }
    return last;
}

Field* step_field(Field* f, bool forward) {
    f = forward ? f->next : f->prev;
    if (f == &ring_sentinel) f = forward ? f->next : f->prev;
    return f;
}

void toggle_typing(Field* f) {
    if (!is_free_text(f)) return;
    if (is_typing(f)) {
        // The saved copy holds 79 bytes, however wide the field.
        sjis_copy(text_saved, f->value, f->width < SAVED_MAX ? f->width : SAVED_MAX);
        blank_field(f->width, f->column, f->row);
        set_typing(f, false);
    } else {
        set_typing(f, true);
        enter_typing(first_label(f), choice_count(f), current_choice(f), f->column, f->row, f->value, f->width);
    }
}

// Carries out one code of the form loop on the current field. Returns true
// when the code ends the showing.
bool act_on_code(int code, Field*& current, int16_t& edited, bool& series) {
    Field* f = current;
    switch (code) {
    case CMD_QUIT:
        return true;
    case CMD_RUN_EXIT:
    case CMD_RUN:
        record_histories();
        return true;
    case CMD_PREV_FIELD:
    case CMD_NEXT_FIELD:
    case CMD_NEXT_FIELD_ALT:
        series = false;
        if (settings.input_method_control) fep_leave(f);
        current = step_field(f, code != CMD_PREV_FIELD);
        return false;
    case CMD_CLEAR_FIELD:
        series = false;
        save_value(f);
        f->value[0] = '\0';
        return false;
    case CMD_HISTORY_BACK:
    case CMD_HISTORY_FORWARD:
        // Only text fields keep a history; a selection field in typing
        // ignores the history commands.
        if (is_text(f)) history_command(code, f, text_saved, edited, series);
        return false;
    case CMD_CUT:
        series = false;
        sjis_copy(text_saved, f->value, SAVED_MAX);
        push_line(&kill_list, f->value);
        f->value[0] = '\0';
        return false;
    case CMD_COPY:
        push_line(&kill_list, f->value);
        return false;
    case CMD_PASTE:
    case CMD_PASTE_POP: {
        series = false;
        sjis_copy(text_saved, f->value, SAVED_MAX);
        bool found = top_line(&kill_list, f->value, f->width) == 0;
        if (code == CMD_PASTE_POP && found) pop_line(&kill_list);
        return false;
    }
    case CMD_RESET_DEFAULT:
        series = false;
        save_value(f);
        sjis_copy(f->value, f->strings->text, f->width);
        return false;
    case CMD_SWAP_SAVED:
        series = false;
        if (text_valued(f)) {
            swap_saved(text_saved, f->value, f->width);
        } else if (is_number(f)) {
            swap_saved(number_saved, f->value, f->width);
        }
        return false;
    case CMD_TOGGLE_TYPING:
        series = false;
        toggle_typing(f);
        return false;
    default:
        return false;
    }
}

bool mode_switch_on() { return (settings.terminal_options & TOPT_MODE_SWITCH) != 0; }

// Takes the form off the screen when a showing ends: the user's screen is
// given back when the commands' output lands on it.
void take_form_off(bool output_on_screen) {
    term_clear(form_lines_clear(), settings.screen_lines);
    if (screen_save_on() && output_on_screen) term_restore_screen();
    if (terminal_is_pc98() && mode_switch_on()) term_form_mode(false);
}

void finish_screen(bool output_on_screen) {
    term_send(TS_END);
    if (screen_save_on() && !output_on_screen) term_restore_screen();
}

}  // namespace

void reset_form_loop_state() {
    text_saved[0] = '\0';
    number_saved[0] = '\0';
    search_pattern[0] = '\0';
    search_stop = nullptr;
    search_first = true;
    edited_field = nullptr;
}
static const StateReset state_reset{"form loop", ResetStage::driver, reset_form_loop_state};

void reset_fields(bool keep) {
    for (Field* f = ring_sentinel.next; f != &ring_sentinel; f = f->next) {
        if (!keep) {
            sjis_copy(f->value, f->strings->text, f->width);
            if (is_text(f) || is_select(f) || is_template(f)) f->cursor = f->home;
            if (is_select(f)) {
                current_choice(f) = default_choice(f);
                set_typing(f, false);
            }
        }
        if (is_text(f)) f->browse = f->strings;
    }
}

void record_histories() {
    for (Field* f = ring_sentinel.next; f != &ring_sentinel; f = f->next) {
        if (!is_editable_text(f) || history_off(f) != 0) continue;
        if (history_add(f->strings, f->value) != 0) continue;
        ++history_count(f);
        if (history_count(f) > history_limit(f)) {
            ring_drop_oldest(f->strings, 1);
            --history_count(f);
        }
    }
}

void swap_saved(char* saved, char* value, int width) {
    char temp[SAVED_MAX + 1];
    sjis_copy(temp, value, SAVED_MAX);
    sjis_copy(value, saved, width);
    sjis_copy(saved, temp, SAVED_MAX);
}

void fep_enter(const Field* field) {
    if (wants_input_method(field) && edited_as_text(field)) {
        fep_on();
    } else {
        fep_off();
    }
}

// The repaint after a resize: the whole form, where a selection field shows
// its labels; the one being typed into has them blanked again for the text
// its editor draws.
void repaint_form() {
    paint_form();
    const Field* f = edited_field;
    if (f && is_typing(f)) blank_labels(first_label(f), choice_count(f), f->column, f->row);
}

void fep_leave(const Field* field) {
    if (wants_input_method(field) && edited_as_text(field)) fep_off();
}

int form_loop() {
    if (mode_switch_on()) term_form_mode(true);
    // Whether command output lands on the screen decides whether the
    // screen is saved and restored around the runs.
    bool output_on_screen = settings.command_output_mode == 0 || output_stream().is_terminal();
    reset_fields(false);
    // A resize while a field is edited paints the whole form again.
    set_repaint(repaint_form);

    bool ran = false;
    int last = CMD_NEXT_FIELD;
    bool form_shown = false;
    try {
        for (;;) {
            Field* current = ring_sentinel.next;
            paint_form();
            form_shown = true;
            last = CMD_NEXT_FIELD;
            int16_t edited = 0;
            bool series = false;
            for (;;) {
                if (settings.input_method_control) fep_enter(current);
                edited_field = current;
                last = edit_field(current, last, edited);
                edited_field = nullptr;
                if (act_on_code(last, current, edited, series)) break;
            }

            take_form_off(output_on_screen);
            form_shown = false;
            if (last == CMD_QUIT) break;

            if (settings.input_method_control) fep_end();
            bool sent = run_commands();
            if (settings.input_method_control) fep_begin();
            if (sent) ran = true;
            if (sent && last == CMD_RUN_EXIT) break;

            if (screen_save_on() && output_on_screen) term_save_screen();
            if (terminal_is_pc98() && mode_switch_on()) term_form_mode(true);
            // A refused run keeps the values; the form says why.
            if (!sent) continue;
            reset_fields(settings.keep_values);
            ++settings.run_counter;
        }
    } catch (const ProgramExit&) {
        // Ended from within (a terminating signal while a key is awaited, a
        // failed command): the screen is given back as at a quit, with the
        // attributes reset and the cursor shown.
        if (form_shown) take_form_off(output_on_screen);
        finish_screen(output_on_screen);
        term_send(TS_CURSOR_ON);
        throw;
    }

    finish_screen(output_on_screen);
    return last == CMD_QUIT && !ran ? 255 : 0;
}
