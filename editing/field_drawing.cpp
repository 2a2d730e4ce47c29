#include "editing/field_drawing.h"

#include <cstring>

#include "model/field_kinds.h"
#include "terminal/terminal_strings.h"

int highlight_of(uint16_t flags) { return (flags & FLAG_UNDERLINE) ? TS_UNDERLINE : TS_REVERSE; }

void draw_value(int row, int column, const char* value, int width, Align align) {
    term_move(row, column);
    term_padded(value, width, align == Align::LEFT);
}

StringNode* choice_label(StringNode* first_label, int i) {
    StringNode* label = first_label;
    for (; i > 0; --i) label = label->prev->prev;
    return label;
}

void draw_labels(StringNode* first_label, int limit, int current, int highlight, bool field_after_each) {
    StringNode* label = first_label;
    for (int i = 0; i < limit; ++i, label = label->prev->prev) {
        if (i == current) term_send(highlight);
        term_text(label->text);
        if (i == current || field_after_each) term_send(TS_FIELD);
    }
}

void blank_labels(StringNode* first_label, int limit, int column, int row) {
    term_move(row, column);
    StringNode* label = first_label;
    for (int i = 0; i < limit; ++i, label = label->prev->prev)
        term_padded("", static_cast<int>(std::strlen(label->text)), false);
}

void draw_field(const Field* f) {
    if (is_select(f)) {
        term_move(f->row, f->column);
        draw_labels(first_label(f), choice_count(f), current_choice(f), highlight_of(f->flags), true);
    } else {
        draw_value(f->row, f->column, f->value, f->width, is_number(f) ? Align::RIGHT : Align::LEFT);
    }
}
