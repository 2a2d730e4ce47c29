#include "driver/form_loop.h"

#include <cstring>

#include "driver/commands.h"
#include "driver/history_file.h"
#include "driver/run_output.h"
#include "driver/run_report.h"
#include "editing/editor_table.h"
#include "editing/event_loop.h"
#include "editing/field_drawing.h"
#include "editing/field_editors.h"
#include "editing/key_map.h"
#include "editing/message_row.h"
#include "errors/error_report.h"
#include "model/field_checks.h"
#include "model/field_kinds.h"
#include "model/field_values.h"
#include "model/linking.h"
#include "platform/input_method.h"
#include "platform/streams.h"
#include "text/sjis.h"
#include "terminal/screen.h"
#include "terminal/terminal_query.h"
#include "view/paint.h"
#include "view/preview.h"

namespace {

constexpr int SAVED_MAX = 79;  // saved copies and the search pattern: 79 bytes and a NUL

// What the form loop keeps across fields and showings.
struct LoopState {
    LoopState(Form& f, EventSource& e, Screen& s, bool read_only)
        : form(f), events(e), screen(s), all_read_only(read_only) {}
    Form& form;
    EventSource& events;
    Screen& screen;
    // Shared by every field: the value a text-valued (or number) field had
    // before the last command that replaced it.
    char text_saved[SAVED_MAX + 1] = "";
    char number_saved[SAVED_MAX + 1] = "";
    // The history search series: its pattern, the node where it stops, and
    // whether the next search starts with the neighbour of its start node.
    char search_pattern[SAVED_MAX + 1] = "";
    StringNode* search_stop = nullptr;
    bool search_first = true;
    bool series = false;  // the history commands continue one search
    int16_t edited = 0;   // the text editor changed the value since the field was entered
    int paste_left_out = 0;  // bytes of the last kill-list paste the field could not take
    // Characters deleted in any text field, for undeleting in any other:
    // kept from the start of the program to its end.
    ByteRing deleted;
    bool all_read_only;   // no field can be edited: commands are waited for
    CommandPreview preview{next_run_lines};  // the command lines a run would build, on their row
    bool scrolled = false;  // a page key moved the rows shown: the form is painted again
    bool check_told = false;  // the message row says why a field's value fails a check
    std::string check_text;   // what it says, for the repaint after a resize
};

// ---- Checks

// The first failure of the field's checks on the text it gives the
// command lines; none for a field without checks.
CheckFailure check_field(const Form& form, const Field* f) {
    const FieldProperties* properties = form.properties.find(f->number);
    if (!properties || properties->checks.empty()) return {};
    return check_value(*properties, f, field_text(f));
}

// "field archive: a value is needed"
std::string failure_text(const Form& form, const Field* f, const CheckFailure& failure) {
    return program_message(MSG_FIELD_SAYS, "field %s: %s", {field_label(form.properties, f->number), failure.why});
}

// Saves the value before a command replaces it (clear, default).
void save_value(LoopState& st, const Field* f) {
    if (text_valued(f)) {
        sjis_copy(st.text_saved, f->value, SAVED_MAX);
    } else if (is_number(f)) {
        sjis_copy(st.number_saved, f->value, SAVED_MAX);
    }
}

StringNode* search_history(const LoopState& st, int code, StringNode* head, bool first, StringNode* start) {
    StringNode* search_stop = st.search_stop;
    const char* search_pattern = st.search_pattern;
    int level = st.form.settings.search_level;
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
void history_command(LoopState& st, int code, Field* field) {
    StringNode* head = field->strings;
    if (head->next == head) return;
    sjis_copy(st.text_saved, field->value, SAVED_MAX);
    int level = st.form.settings.search_level;

    if (level != 0 && st.edited) {
        sjis_copy(st.search_pattern, field->value, SAVED_MAX);
        st.search_stop = field->browse;
        st.series = true;
        StringNode* hit = search_history(st, code, head, true, field->browse);
        if (hit) {
            field->browse = hit;
            sjis_copy(field->value, hit->text, field->width);
            st.search_first = false;
            st.edited = 0;
        }
        return;
    }
    if (level != 0 && st.series) {
        StringNode* hit = search_history(st, code, head, st.search_first, field->browse);
        if (hit) {
            field->browse = hit;
            sjis_copy(field->value, hit->text, field->width);
            st.search_first = false;
        } else {
            field->browse = st.search_stop;
            sjis_copy(field->value, st.search_pattern, field->width);
            st.search_first = true;
        }
        return;
    }
    StringNode* node = field->browse;
    node = code == CMD_HISTORY_BACK ? node->prev : node->next;
    if (node == head) node = code == CMD_HISTORY_BACK ? node->prev : node->next;
    field->browse = node;
    sjis_copy(field->value, node->text, field->width);
}

// A selection field being typed into has its labels blanked for the text
// its editor draws.
void blank_typed_labels(Screen& screen, const Field* f) {
    if (is_typing(f)) blank_labels(screen, first_label(f), choice_count(f), f->column, f->row);
}

// The field being edited, for the repaint after a resize and the message
// row its editor writes on.
struct Editing final : MessageRow {
    Editing(const Form& fm, const Field* fd, CommandPreview& pv, Screen& sc)
        : form(fm), field(fd), preview(pv), screen(sc) {}
    const Form& form;
    const Field* field;
    CommandPreview& preview;
    Screen& screen;
    const std::string* told = nullptr;  // a check's reason the row says, shown again after a repaint

    void show(Screen& on, const char* text) override {
        preview.lend_row();
        int attribute = on.attribute();
        on.send(TS_SCREEN);
        on.message_row(text);
        on.send(attribute);
    }
    void restore(Screen& on) override {
        int attribute = on.attribute();
        paint_message_row(form, on);
        if (field->row == on.rows()) blank_typed_labels(on, field);
        on.send(attribute);
        preview.row_back(form, on);
    }
};

// Says on the message row why the field's value fails, and puts the
// cursor of the field where the value is wrong, when that is known.
void tell_failure(LoopState& st, Field* f, const CheckFailure& failure) {
    if (failure.position >= 0 && (is_text(f) || is_template(f) || is_typing(f)))
        f->cursor = static_cast<int16_t>(failure.position > f->width ? f->width : failure.position);
    st.check_text = failure_text(st.form, f, failure);
    Editing row{st.form, f, st.preview, st.screen};
    row.show(st.screen, st.check_text.c_str());
    st.check_told = true;
}

// The row as the form has it again, once the value passes.
void clear_failure(LoopState& st, Field* f) {
    if (!st.check_told) return;
    Editing row{st.form, f, st.preview, st.screen};
    row.restore(st.screen);
    st.check_told = false;
}

// Leaving the field: its checks pass, or it stays (false).
bool field_may_be_left(LoopState& st, Field* f) {
    CheckFailure failure = check_field(st.form, f);
    if (!failure.failed) {
        clear_failure(st, f);
        return true;
    }
    tell_failure(st, f, failure);
    return false;
}

// A run: every field's checks pass, or the first field that fails becomes
// the current one (unless no one can edit it) and the run is refused.
bool form_may_run(LoopState& st, Field*& current) {
    for (Field* f = st.form.first_field(); f != st.form.end(); f = f->next) {
        CheckFailure failure = check_field(st.form, f);
        if (!failure.failed) continue;
        if (!is_read_only(f) && !st.all_read_only) current = f;
        tell_failure(st, f, failure);
        return false;
    }
    clear_failure(st, current);
    return true;
}

void paint_showing(const Form& form, CommandPreview& preview, Screen& screen) {
    paint_form(form, screen, command_refusal());
    preview.painted(screen);
}

// The repaint after a resize: the whole form, where a selection field shows
// its labels (but the one being typed into).
void repaint_form(void* context) {
    Editing* editing = static_cast<Editing*>(context);
    paint_showing(editing->form, editing->preview, editing->screen);
    blank_typed_labels(editing->screen, editing->field);
    if (editing->told) editing->show(editing->screen, editing->told->c_str());
}

void update_preview(void* context) {
    Editing* editing = static_cast<Editing*>(context);
    editing->preview.update(editing->form, editing->screen);
}

// The editor of the field's kind; a read-only text field has none and
// keeps the last code, so that it is passed over in the same direction.
int edit_field(LoopState& st, Field* f, int last) {
    AnyEditor slot;
    Editing editing{st.form, f, st.preview, st.screen};
    if (st.check_told) editing.told = &st.check_text;
    FieldEditor* editor =
        st.all_read_only ? &slot.emplace<CommandWait>()
                         : open_editor(slot, f, st.edited, &editing, &st.deleted);
    if (!editor) return last;
    if (TextEditor* text = std::get_if<TextEditor>(&slot)) {
        text->complete_words(value_goes_in_as_words(st.form, f->number));
        if (st.form.settings.replace_defaults && is_text(f) && f->value[0] != '\0' &&
            std::strcmp(f->value, f->strings->text) == 0)
            text->replace_untouched();
        if (st.paste_left_out > 0) text->paste_cut(st.paste_left_out);
    }
    st.paste_left_out = 0;
    LoopHooks hooks;
    hooks.repaint = repaint_form;
    if (st.form.settings.preview_row != PREVIEW_OFF) hooks.after_key = update_preview;
    hooks.context = &editing;
    return run_editor(*editor, st.form.keys, st.events, st.screen, hooks);
}

Field* step_field(const Form& form, Field* f, bool forward) {
    f = forward ? f->next : f->prev;
    if (f == form.end()) f = forward ? f->next : f->prev;
    return f;
}

// The field a window's height of rows on (or back) from f: the first one at
// or past that row, or the last of the form when none is; read-only text
// fields, which no editor edits, are passed over.
Field* page_field(const LoopState& st, Field* f, bool down) {
    int rows = page_rows(st.form, st.screen);
    int target = f->row + (down ? rows : -rows);
    auto before = [](const Field* a, const Field* b) {
        return a->row != b->row ? a->row < b->row : a->column < b->column;
    };
    Field* found = nullptr;  // the nearest past the target
    Field* end = nullptr;    // else the farthest in that direction
    for (Field* g = st.form.fields.next; g != &st.form.fields; g = g->next) {
        if (is_read_only(g) || g == f) continue;
        bool past = down ? g->row >= target : g->row <= target;
        if (past && (!found || (down ? before(g, found) : before(found, g)))) found = g;
        if (!end || (down ? before(end, g) : before(g, end))) end = g;
    }
    Field* to = found ? found : end;
    if (!to || (down ? !before(f, to) : !before(to, f))) return f;
    return to;
}

void toggle_typing(LoopState& st, Field* f) {
    if (!is_free_text(f)) return;
    if (is_typing(f)) {
        // The saved copy holds 79 bytes, however wide the field.
        sjis_copy(st.text_saved, f->value, f->width < SAVED_MAX ? f->width : SAVED_MAX);
        blank_field(st.screen, f->width, f->column, f->row);
        set_typing(f, false);
    } else {
        set_typing(f, true);
        enter_typing(st.screen, first_label(f), choice_count(f), current_choice(f), f->column, f->row, f->value, f->width);
    }
}

// Carries out one code of the form loop on the current field. Returns true
// when the code ends the showing.
bool act_on_code(LoopState& st, int code, Field*& current) {
    Field* f = current;
    bool& series = st.series;
    LineNode* kill_list = &st.form.kill_list;
    switch (code) {
    case CMD_QUIT:
        return true;
    case CMD_RUN_EXIT:
    case CMD_RUN:
        if (!form_may_run(st, current)) return false;
        record_histories(st.form);
        return true;
    case CMD_PREV_FIELD:
    case CMD_NEXT_FIELD:
    case CMD_NEXT_FIELD_ALT:
        series = false;
        if (!field_may_be_left(st, f)) return false;
        if (st.form.settings.input_method_control) fep_leave(f);
        current = step_field(st.form, f, code != CMD_PREV_FIELD);
        return false;
    case CMD_PAGE_UP:
    case CMD_PAGE_DOWN: {
        series = false;
        if (!field_may_be_left(st, f)) return false;
        if (st.form.settings.input_method_control) fep_leave(f);
        // The rows shown move by a window's height first, then the field.
        int top = st.screen.view_top(), height = st.screen.view_height();
        if (height > 0)
            st.scrolled = scroll_to_row(st.form, st.screen, code == CMD_PAGE_DOWN ? top + 2 * height - 1 : top - height);
        current = page_field(st, f, code == CMD_PAGE_DOWN);
        return false;
    }
    case CMD_CLEAR_FIELD:
        series = false;
        save_value(st, f);
        f->value[0] = '\0';
        return false;
    case CMD_HISTORY_BACK:
    case CMD_HISTORY_FORWARD:
        // Only text fields keep a history; a selection field in typing
        // ignores the history commands.
        if (is_text(f)) history_command(st, code, f);
        return false;
    case CMD_CUT:
        series = false;
        sjis_copy(st.text_saved, f->value, SAVED_MAX);
        push_line(kill_list, f->value);
        f->value[0] = '\0';
        return false;
    case CMD_COPY:
        push_line(kill_list, f->value);
        return false;
    case CMD_PASTE:
    case CMD_PASTE_POP: {
        series = false;
        sjis_copy(st.text_saved, f->value, SAVED_MAX);
        int whole = top_line_length(kill_list);
        bool found = top_line(kill_list, f->value, f->width) == 0;
        if (found) st.paste_left_out = whole - static_cast<int>(std::strlen(f->value));
        if (code == CMD_PASTE_POP && found) pop_line(kill_list);
        return false;
    }
    case CMD_RESET_DEFAULT:
        series = false;
        save_value(st, f);
        sjis_copy(f->value, f->strings->text, f->width);
        return false;
    case CMD_SWAP_SAVED:
        series = false;
        if (text_valued(f)) {
            swap_saved(st.text_saved, f->value, f->width);
        } else if (is_number(f)) {
            swap_saved(st.number_saved, f->value, f->width);
        }
        return false;
    case CMD_TOGGLE_TYPING:
        series = false;
        toggle_typing(st, f);
        return false;
    default:
        return false;
    }
}

bool mode_switch_on(const Settings& settings) { return (settings.terminal_options & TOPT_MODE_SWITCH) != 0; }

// Takes the form off the screen when a showing ends: pasted text is no
// longer marked, and the user's screen is given back when the commands'
// output lands on it.
void take_form_off(const Settings& settings, bool output_on_screen, Screen& screen) {
    screen.paste_mode(false);
    term_key_protocol(false);
    screen.clear(form_lines_clear(settings), settings.screen_lines);
    if (screen_save_on(settings) && output_on_screen) screen.restore_screen();
    if (terminal_is_pc98(settings) && mode_switch_on(settings)) screen.form_mode(false);
}

void finish_screen(const Settings& settings, bool output_on_screen, Screen& screen) {
    screen.send(TS_END);
    if (screen_save_on(settings) && !output_on_screen) screen.restore_screen();
    screen.flush();
}

}  // namespace

void reset_fields(Form& form, bool keep) {
    for (Field* f = form.first_field(); f != form.end(); f = f->next) {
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

void record_histories(Form& form) {
    for (Field* f = form.first_field(); f != form.end(); f = f->next) {
        if (!is_editable_text(f) || history_off(f)) continue;
        history_note_recorded(f->number, f->value, history_limit(f), form.history_settings.dedup);
        if (history_add(f->strings, f->value, form.history_settings.dedup) != 0) continue;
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

void fep_leave(const Field* field) {
    if (wants_input_method(field) && edited_as_text(field)) fep_off();
}

int form_loop(Form& form, EventSource& events, Screen& screen) {
    Settings& settings = form.settings;
    if (mode_switch_on(settings)) screen.form_mode(true);
    // Whether command output lands on the screen decides whether the
    // screen is saved and restored around the runs.
    bool output_on_screen = settings.command_output_mode == 0 || output_stream().is_terminal();
    hold_lines_on_terminal(settings);
    reset_fields(form, false);
    LoopState st{form, events, screen, all_read_only(form)};

    bool ran = false;
    int last = CMD_NEXT_FIELD;
    bool form_shown = false;
    try {
        for (;;) {
            Field* current = form.first_field();
            // Pasted text comes marked while the form takes keys, so that a
            // line break in it is no Return; keys come with their identity
            // where the terminal offers it.
            screen.paste_mode(true);
            term_key_protocol(true);
            paint_showing(form, st.preview, screen);
            form_shown = true;
            last = CMD_NEXT_FIELD;
            st.edited = 0;
            st.series = false;
            for (;;) {
                if (settings.input_method_control) fep_enter(current);
                // The current field is always in sight: a form taller than
                // the window scrolls to it.
                if (scroll_to_row(form, screen, current->row) || st.scrolled) {
                    st.scrolled = false;
                    paint_showing(form, st.preview, screen);
                    blank_typed_labels(screen, current);
                    // A refused run may have scrolled to the field: it still says why.
                    if (st.check_told) Editing{form, current, st.preview, screen}.show(screen, st.check_text.c_str());
                }
                last = edit_field(st, current, last);
                if (act_on_code(st, last, current)) break;
            }

            take_form_off(settings, output_on_screen, screen);
            form_shown = false;
            if (last == CMD_QUIT) break;
            // Off the screen before any command line reaches it.
            screen.flush();

            if (settings.input_method_control) fep_end();
            bool sent = run_commands(form);
            if (settings.input_method_control) fep_begin();
            if (sent) {
                ran = true;
                note_run_values(form);
            }
            if (sent && last == CMD_RUN_EXIT) break;
            if (sent) wait_after_run(settings, events, screen);

            if (screen_save_on(settings) && output_on_screen) screen.save_screen();
            if (terminal_is_pc98(settings) && mode_switch_on(settings)) screen.form_mode(true);
            // A refused run keeps the values; the form says why.
            if (!sent) continue;
            reset_fields(form, settings.keep_values);
            if (settings.run_counter < INT16_MAX) ++settings.run_counter;  // stays at the most it holds
        }
    } catch (const ProgramExit&) {
        // Ended from within (a terminating signal while a key is awaited, a
        // failed command): the screen is given back as at a quit, with the
        // attributes reset and the cursor shown.
        if (form_shown) take_form_off(settings, output_on_screen, screen);
        screen.send(TS_CURSOR_ON);
        finish_screen(settings, output_on_screen, screen);
        write_held_lines(true);
        throw;
    }

    finish_screen(settings, output_on_screen, screen);
    write_held_lines(false);
    if (events.idle_limit_passed()) {
        message_stream().printf("zarvel: %s\n",
                                program_message(MSG_TIMED_OUT, "no key for %s seconds: the form is left",
                                                {std::to_string(settings.timeout_seconds)})
                                    .c_str());
        return STATUS_TIMED_OUT;
    }
    return last == CMD_QUIT && !ran ? 255 : 0;
}

int batch_run(Form& form) {
    reset_fields(form, false);
    OutStream& messages = message_stream();
    int status = 0;
    for (const Field* f = form.first_field(); f != form.end(); f = f->next) {
        CheckFailure failure = check_field(form, f);
        if (!failure.failed) continue;
        messages.printf("zarvel: %s\n", failure_text(form, f, failure).c_str());
        status = STATUS_NOT_RUN;
    }
    if (status == 0) {
        record_histories(form);
        if (run_commands(form)) {
            note_run_values(form);
        } else {
            messages.printf("zarvel: %s\n", command_refusal());
            status = STATUS_NOT_RUN;
        }
    }
    note_leaving_values(form);
    write_run_report(form, status);
    return status;
}
