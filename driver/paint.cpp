#include "driver/paint.h"

#include "driver/commands.h"
#include "editing/field_editors.h"
#include "model/field_kinds.h"
#include "model/records.h"
#include "platform/streams.h"
#include "script/blocks.h"
#include "script/settings.h"
#include "text/terminal_strings.h"

namespace {

// Screen lines through the console's direct output, which keeps the
// order of the bytes on the terminal.
void quick_screen_lines() {
    int row = 1;
    for (LineNode* line = screen_lines.next; line; line = line->next, ++row) {
        term_console_line(row, line->text);
    }
}

void paint_selection(const Field* f) {
    int highlight = is_underlined(f) ? TS_UNDERLINE : TS_REVERSE;
    for (int i = 0; i < choice_count(f); ++i) {
        if (i == current_choice(f)) term_send(highlight);
        term_text(choice_label(first_label(f), i)->text);
        term_send(TS_FIELD);
    }
}

}  // namespace

void paint_form() {
    // Painted as far as the window reaches: nothing is written past it.
    term_update_window();
    term_send(TS_CURSOR_OFF);
    term_clear(form_lines_clear(), settings.screen_lines);
    term_send(TS_SCREEN);

    if (settings.quick_output) {
        quick_screen_lines();
    } else {
        int row = 1;
        for (LineNode* line = screen_lines.next; line; line = line->next, ++row) {
            term_move(row, 1);
            term_text(line->text);
        }
    }

    if (run_counter_place.width > 0) {
        term_move(run_counter_place.row, run_counter_place.column);
        term_number(settings.run_counter, run_counter_place.width);
    }

    term_send(TS_FIELD);
    for (const Field* f = ring_sentinel.next; f != &ring_sentinel; f = f->next) {
        term_move(f->row, f->column);
        if (is_number(f)) {
            term_padded(f->value, f->width, false);
        } else if (is_select(f)) {
            paint_selection(f);
        } else {
            term_padded(f->value, f->width, true);
        }
    }
    // The message line, below the form: why the last run was refused.
    if (*command_refusal() != '\0') {
        int row = 1;
        for (const LineNode* line = screen_lines.next; line; line = line->next) ++row;
        term_move(row, 1);
        term_text(command_refusal());
    }
    term_send(TS_CURSOR_ON);
}
