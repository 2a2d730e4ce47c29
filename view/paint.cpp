#include "view/paint.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editing/field_drawing.h"
#include "errors/error_report.h"
#include "model/field_kinds.h"
#include "model/records.h"
#include "platform/state_reset.h"
#include "model/settings.h"

namespace {

// The window size the message row last said was too small; 0 when the form
// fitted at the last painting.
int told_rows = 0;
int told_columns = 0;
std::string told_text;     // what it said
bool told_on_screen = false;  // the last painting said it

std::string first_notice;  // said by the first painting whose message row is free, then forgotten

void forget_told_size() {
    told_rows = told_columns = 0;
    told_text.clear();
    told_on_screen = false;
}
void reset_painting() {
    forget_told_size();
    first_notice.clear();
}
const StateReset state_reset{"painting", ResetStage::driver, reset_painting};

// A screen line cut where its fields begin and where its tabs put the text
// after them (so that such text keeps its column whatever the terminal
// draws before it).
void paint_screen_line(const Form& form, Screen& screen, int row, const LineNode* line, std::vector<int>& stops) {
    stops.clear();
    for (const Field* f = form.first_field(); f != form.end(); f = f->next) {
        if (f->row == row) stops.push_back(f->column);
    }
    if (form.run_counter.width > 0 && form.run_counter.row == row) stops.push_back(form.run_counter.column);
    for (const TabStop& tab : form.tab_stops) {
        if (tab.row == row) stops.push_back(tab.column);
    }
    std::sort(stops.begin(), stops.end());
    screen.screen_line(row, line->text, stops.data(), static_cast<int>(stops.size()), form.settings.quick_output);
}

void paint_screen_lines(const Form& form, Screen& screen) {
    std::vector<int> stops;
    int row = 1;
    for (const LineNode* line = form.screen_lines.next; line; line = line->next, ++row) {
        paint_screen_line(form, screen, row, line, stops);
    }
}

void paint_run_counter(const Form& form, Screen& screen) {
    screen.move(form.run_counter.row, form.run_counter.column);
    screen.number(form.settings.run_counter, form.run_counter.width);
}

// The last column a field reaches.
int field_end(const Field* f) {
    if (!is_select(f)) return f->column + f->width - 1;
    int n = 0;
    for (int i = 0; i < choice_count(f); ++i) n += static_cast<int>(std::strlen(choice_label(first_label(f), i)->text));
    return f->column + std::max(n, 1) - 1;
}

// "80×14"
std::string size_text(int columns, int rows) {
    return std::to_string(columns) + "\x81\x7e" /* × */ + std::to_string(rows);
}

// The sentence, or where the window is too narrow for it the two sizes
// alone ("70×6 > 40×5"), so that what is said is never cut.
std::string window_too_small_text(int columns, int rows, int window_columns, int window_rows) {
    // The sizes go into the text here: the message file's text is no format.
    std::string text = program_message(MSG_WINDOW_TOO_SMALL, "the form needs %s; the window is %s");
    for (const std::string& size : {size_text(columns, rows), size_text(window_columns, window_rows)}) {
        std::size_t at = text.find("%s");
        if (at == std::string::npos) break;
        text.replace(at, 2, size);
    }
    if (static_cast<int>(text.size()) <= window_columns) return text;
    return size_text(columns, rows) + " > " + size_text(window_columns, window_rows);
}

// In a window smaller than the form the message row says so, once for each
// size of the window, until the form fits again.
void tell_window_too_small(const Form& form, Screen& screen) {
    int window_rows = screen.rows();
    int window_columns = screen.columns();
    if (window_rows <= 0 || window_columns <= 0) return;
    int rows, columns;
    form_size(form, rows, columns);
    // A form that scrolls is too small only in its width.
    if ((rows <= window_rows || screen.view_height() > 0) && columns <= window_columns) {
        forget_told_size();
        return;
    }
    if (told_rows == window_rows && told_columns == window_columns) return;
    told_rows = window_rows;
    told_columns = window_columns;
    told_text = window_too_small_text(columns, rows, window_columns, window_rows);
    told_on_screen = true;
    screen.send(TS_SCREEN);
    screen.message_row(told_text.c_str());
    // The fields and the line of the last row stay off it while it says so.
    screen.hold_message_row(true);
}

}  // namespace

// The view of a form taller than the window: its top kept where it was
// (within the form), the window's rows less the message row.
static void set_form_view(const Form& form, Screen& screen, int top) {
    int rows, columns;
    form_size(form, rows, columns);
    int window_rows = screen.rows();
    if (window_rows < 2 || rows <= window_rows) {
        screen.set_view(1, 0);
        return;
    }
    int height = window_rows - 1;
    screen.set_view(std::clamp(top, 1, rows - height + 1), height);
}

bool scroll_to_row(const Form& form, Screen& screen, int row) {
    int height = screen.view_height();
    if (height <= 0) return false;
    int top = screen.view_top();
    int wanted = top;
    if (row < top) wanted = row;
    if (row > top + height - 1) wanted = row - height + 1;
    set_form_view(form, screen, wanted);
    return screen.view_top() != top;
}

int page_rows(const Form& form, const Screen& screen) {
    if (screen.view_height() > 0) return screen.view_height();
    int rows, columns;
    form_size(form, rows, columns);
    return rows;
}

void form_size(const Form& form, int& rows, int& columns) {
    rows = columns = 0;
    for (const LineNode* line = form.screen_lines.next; line; line = line->next) {
        ++rows;
        int n = static_cast<int>(std::strlen(line->text));
        while (n > 0 && line->text[n - 1] == ' ') --n;
        columns = std::max(columns, n);
    }
    for (const Field* f = form.first_field(); f != form.end(); f = f->next) {
        rows = std::max(rows, static_cast<int>(f->row));
        columns = std::max(columns, field_end(f));
    }
    if (form.run_counter.width > 0) {
        rows = std::max(rows, static_cast<int>(form.run_counter.row));
        columns = std::max(columns, form.run_counter.column + form.run_counter.width - 1);
    }
}

void paint_form(const Form& form, Screen& screen, const char* refusal) {
    // Painted as far as the window reaches: nothing is drawn past it.
    screen.update_window();
    set_form_view(form, screen, screen.view_top());
    screen.begin_paint();
    screen.hold_message_row(false);
    screen.send(TS_CURSOR_OFF);
    screen.clear(form_lines_clear(form.settings), form.settings.screen_lines);
    screen.send(TS_SCREEN);

    paint_screen_lines(form, screen);

    if (form.run_counter.width > 0) paint_run_counter(form, screen);

    screen.send(TS_FIELD);
    for (const Field* f = form.first_field(); f != form.end(); f = f->next) {
        draw_field(screen, f);
    }
    told_on_screen = false;
    tell_window_too_small(form, screen);
    // Why the last run was refused, until a run goes out.
    if (*refusal != '\0') {
        screen.send(TS_SCREEN);
        screen.message_row(refusal);
    } else if (!first_notice.empty() && !told_on_screen) {
        screen.send(TS_SCREEN);
        screen.message_row(first_notice.c_str());
        first_notice.clear();
    }
    screen.send(TS_CURSOR_ON);
    screen.end_paint();
}

void tell_at_first_painting(const std::string& text) {
    if (!first_notice.empty()) first_notice += "  ";
    first_notice += text;
}

std::string take_first_notice() {
    std::string told;
    told.swap(first_notice);
    return told;
}

void paint_message_row(const Form& form, Screen& screen) {
    int row = screen.rows();
    if (row <= 0 || screen.columns() <= 0) return;
    screen.send(TS_SCREEN);
    if (told_on_screen) {
        screen.message_row(told_text.c_str());
        screen.send(TS_FIELD);
        return;
    }
    screen.message_row("");
    if (screen.view_height() > 0) {  // no line of a scrolled form is on it
        screen.send(TS_FIELD);
        return;
    }
    int n = 1;
    const LineNode* line = form.screen_lines.next;
    for (; line && n < row; line = line->next) ++n;
    std::vector<int> stops;
    if (line) paint_screen_line(form, screen, row, line, stops);
    if (form.run_counter.width > 0 && form.run_counter.row == row) paint_run_counter(form, screen);
    screen.send(TS_FIELD);
    for (const Field* f = form.first_field(); f != form.end(); f = f->next) {
        if (f->row == row) draw_field(screen, f);
    }
}
