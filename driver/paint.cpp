#include "driver/paint.h"

#include "editing/field_drawing.h"
#include "model/records.h"
#include "platform/streams.h"
#include "script/settings.h"
#include "terminal/terminal_strings.h"

namespace {

// Screen lines through the console's direct output, which keeps the
// order of the bytes on the terminal.
void quick_screen_lines(const Form& form) {
    int row = 1;
    for (const LineNode* line = form.screen_lines.next; line; line = line->next, ++row) {
        term_console_line(row, line->text);
    }
}

}  // namespace

void paint_form(const Form& form) {
    // Painted as far as the window reaches: nothing is written past it.
    term_update_window();
    term_send(TS_CURSOR_OFF);
    term_clear(form_lines_clear(), settings.screen_lines);
    term_send(TS_SCREEN);

    if (settings.quick_output) {
        quick_screen_lines(form);
    } else {
        int row = 1;
        for (const LineNode* line = form.screen_lines.next; line; line = line->next, ++row) {
            term_move(row, 1);
            term_text(line->text);
        }
    }

    if (form.run_counter.width > 0) {
        term_move(form.run_counter.row, form.run_counter.column);
        term_number(settings.run_counter, form.run_counter.width);
    }

    term_send(TS_FIELD);
    for (const Field* f = form.first_field(); f != form.end(); f = f->next) {
        draw_field(f);
    }
    term_send(TS_CURSOR_ON);
}
