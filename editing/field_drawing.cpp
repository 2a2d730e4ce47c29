/*
 * Pads a value to its field's width, works out how many of the field's columns fall inside the
 * window, and writes the whole value or a marked slice of it. For a cut field value_scroll picks
 * the first byte, which the caller passes on to draw_value and move_into_value; all three need the
 * same value, width, alignment and column, or cursor and text disagree. This arithmetic takes a
 * byte for a column, so a double-byte character fills two. Selections walk their list of labels
 * instead and are not scrolled.
 */
#include "editing/field_drawing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "model/field_kinds.h"
#include "text/sjis.h"
#include "terminal/terminal_strings.h"

namespace {

// A value padded to its field's width, and where the value lies in it.
struct PaddedValue {
    std::string text;
    int value_start;
    int value_end;
};

// "12" in width 5 becomes "12   " with the value at 0 to 2 for LEFT, and "   12" with 3 to 5 for
// RIGHT; the end is exclusive. A value longer than the width gets no blanks and is not shortened.
PaddedValue padded_value(const char* value, int width, Align align) {
    int length = static_cast<int>(std::strlen(value));
    std::string blanks(static_cast<std::size_t>(std::max(width - length, 0)), ' ');
    if (align == Align::LEFT) return {value + blanks, 0, length};
    int start = static_cast<int>(blanks.size());
    return {blanks + value, start, start + length};
}

// A lead byte with nothing after it counts as one byte, so a walk by characters cannot step past
// the end.
int char_size(const std::string& text, int i) {
    return is_lead(text[static_cast<std::size_t>(i)]) && i + 1 < static_cast<int>(text.size()) ? 2 : 1;
}

// The columns of a field inside the window.
int visible_columns(int column, int width) {
    int columns = term_window_columns();
    if (columns <= 0) return width;
    // Columns count from 1: in a window of 80, a field of width 10 at column 75 keeps 80 - 75 + 1
    // = 6 columns.
    return std::max(std::min(width, columns - column + 1), 0);
}

// What a cut field shows from `first`: the marks, the columns left for
// text between them, and the bytes (whole characters) that fill them.
struct ValueView {
    bool left = false;
    bool right = false;
    int area = 0;
    int shown = 0;
};

int bytes_fitting(const PaddedValue& p, int first, int area) {
    int i = first;
    int size = static_cast<int>(p.text.size());
    while (i < size) {
        int n = char_size(p.text, i);
        // A double-byte character that would straddle the edge is left out, so the result can be
        // one less than the area.
        if (i + n - first > area) break;
        i += n;
    }
    return i - first;
}

ValueView view_from(const PaddedValue& p, int visible, int first) {
    ValueView v;
    bool marks = visible >= 3;
    v.left = marks && first > p.value_start;
    v.area = visible - (v.left ? 1 : 0);
    v.shown = bytes_fitting(p, first, v.area);
    // The '>' takes a column from the text, so the fit is counted again. Ten bytes of text in 6
    // columns from byte 4: '<' leaves 5, which end before byte 9, so '>' is needed too and leaves
    // 4.
    if (marks && first + v.shown < p.value_end) {
        v.right = true;
        --v.area;
        v.shown = bytes_fitting(p, first, v.area);
    }
    return v;
}

}  // namespace

int highlight_of(uint16_t flags) { return (flags & FLAG_UNDERLINE) ? TS_UNDERLINE : TS_REVERSE; }

bool value_cut(int column, int width) { return visible_columns(column, width) < width; }

int value_scroll(const char* value, int width, Align align, int column, int first, int cursor) {
    int visible = visible_columns(column, width);
    if (visible >= width || visible <= 0) return 0;
    PaddedValue p = padded_value(value, width, align);
    int size = static_cast<int>(p.text.size());
    cursor = std::clamp(cursor, 0, size);
    first = std::clamp(first, 0, size);
    // Going back puts the cursor's character first. Going on asks view_from anew at each step,
    // because the marks change the area: with ten bytes of text in 6 columns, first 0 and cursor
    // 5, it stops at first 2, where bytes 2 to 5 fill the 4 columns left.
    if (cursor < first) first = cursor;
    // Onwards a character at a time until the character under the cursor
    // is whole in the text area.
    int under = cursor < size ? char_size(p.text, cursor) : 1;
    while (first < cursor && cursor - first + under > view_from(p, visible, first).area) first += char_size(p.text, first);
    return first;
}

// The three pieces are written apart, so that the blanks of characters the
// terminal draws narrower stay before the '>'.
void draw_value(int row, int column, const char* value, int width, Align align, int first) {
    term_move(row, column);
    int visible = visible_columns(column, width);
    if (visible >= width) {
        term_padded(value, width, align == Align::LEFT);
        return;
    }
    if (visible <= 0) return;
    PaddedValue p = padded_value(value, width, align);
    first = std::clamp(first, 0, static_cast<int>(p.text.size()));
    ValueView v = view_from(p, visible, first);
    if (v.left) term_text("<");
    std::string shown = p.text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(v.shown));
    term_padded(shown.c_str(), v.area, true);
    if (v.right) term_text(">");
}

void move_into_value(int row, int column, const char* value, int width, Align align, int first, int cursor) {
    PaddedValue p = padded_value(value, width, align);
    int size = static_cast<int>(p.text.size());
    first = std::clamp(first, 0, size);
    cursor = std::clamp(cursor, first, size);
    int visible = visible_columns(column, width);
    bool left = visible < width && view_from(p, visible, first).left;
    term_move_into(row, column + (left ? 1 : 0), p.text.c_str() + first, cursor - first);
}

StringNode* choice_label(StringNode* first_label, int i) {
    StringNode* label = first_label;
    // Each choice takes two nodes, its label and then its value. The walk has no end test, so i
    // must be below the number of choices.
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
