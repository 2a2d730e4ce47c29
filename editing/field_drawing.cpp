/*
 * Draws field values and selection labels into the screen's cells. A value is first padded to its
 * field's width, and `first` and `cursor` are byte positions in that padded text, not in the
 * value. For a field the window cuts, value_scroll chooses `first`, and draw_value and
 * move_into_value must then get the same one, or text and cursor disagree; all three take the
 * marks and the text area from view_from.
 */
#include "editing/field_drawing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "model/field_kinds.h"
#include "text/sjis.h"

namespace {

// A value padded to its field's width, and where the value lies in it.
struct PaddedValue {
    std::string text;
    int value_start;
    int value_end;
};

// "12" in a width of 5 becomes three blanks and "12" when right-aligned, with the value from 3 to
// 5; left-aligned it lies from 0 to 2. A value longer than the width gets no blanks and is not
// cut.
PaddedValue padded_value(const char* value, int width, Align align) {
    int length = static_cast<int>(std::strlen(value));
    std::string blanks(static_cast<std::size_t>(std::max(width - length, 0)), ' ');
    if (align == Align::LEFT) return {value + blanks, 0, length};
    int start = static_cast<int>(blanks.size());
    return {blanks + value, start, start + length};
}

// A lead byte that ends the text counts as one byte, so stepping by this size never passes the
// end.
int char_size(const std::string& text, int i) {
    return is_lead(text[static_cast<std::size_t>(i)]) && i + 1 < static_cast<int>(text.size()) ? 2 : 1;
}

// The columns of a field inside the window.
int visible_columns(const Screen& screen, int column, int width) {
    // Columns count from 1: a field at column 78 in a window of 80 has 80 - 78 + 1 = 3 columns
    // inside. A window without a known size cuts nothing.
    int columns = screen.columns();
    if (columns <= 0) return width;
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

// A double-byte character that would straddle the edge is left out, so the result can be one less
// than `area`.
int bytes_fitting(const PaddedValue& p, int first, int area) {
    int i = first;
    int size = static_cast<int>(p.text.size());
    while (i < size) {
        int n = char_size(p.text, i);
        if (i + n - first > area) break;
        i += n;
    }
    return i - first;
}

// The '>' costs a column, which may push out another character, so the fit is measured again.
// "ABCDEFGHIJ" with 5 visible columns from byte 2 has an area of 4 after '<', then 3 after '>',
// and shows "<CDE>".
ValueView view_from(const PaddedValue& p, int visible, int first) {
    ValueView v;
    bool marks = visible >= 3;
    v.left = marks && first > p.value_start;
    v.area = visible - (v.left ? 1 : 0);
    v.shown = bytes_fitting(p, first, v.area);
    if (marks && first + v.shown < p.value_end) {
        v.right = true;
        --v.area;
        v.shown = bytes_fitting(p, first, v.area);
    }
    return v;
}

}  // namespace

int highlight_of(uint16_t flags) { return (flags & FLAG_UNDERLINE) ? TS_UNDERLINE : TS_REVERSE; }

bool value_cut(const Screen& screen, int column, int width) { return visible_columns(screen, column, width) < width; }

int value_scroll(const Screen& screen, const char* value, int width, Align align, int column, int first, int cursor) {
    int visible = visible_columns(screen, column, width);
    if (visible >= width || visible <= 0) return 0;
    PaddedValue p = padded_value(value, width, align);
    int size = static_cast<int>(p.text.size());
    cursor = std::clamp(cursor, 0, size);
    first = std::clamp(first, 0, size);
    // Backwards the view jumps straight to the cursor. Onwards the area is asked for anew at each
    // step, since the marks come and go: with "ABCDEFGHIJ", 5 visible columns and the cursor on
    // byte 6, `first` goes from 0 to 4 and "<EFG>" is shown.
    if (cursor < first) first = cursor;
    // Onwards a character at a time until the character under the cursor
    // is whole in the text area.
    int under = cursor < size ? char_size(p.text, cursor) : 1;
    while (first < cursor && cursor - first + under > view_from(p, visible, first).area) first += char_size(p.text, first);
    return first;
}

// The three pieces are written apart, so that the blanks of characters the
// terminal draws narrower stay before the '>'.
void draw_value(Screen& screen, int row, int column, const char* value, int width, Align align, int first) {
    screen.move(row, column);
    int visible = visible_columns(screen, column, width);
    if (visible >= width) {
        screen.padded(value, width, align == Align::LEFT);
        return;
    }
    if (visible <= 0) return;
    PaddedValue p = padded_value(value, width, align);
    first = std::clamp(first, 0, static_cast<int>(p.text.size()));
    ValueView v = view_from(p, visible, first);
    if (v.left) screen.text("<");
    std::string shown = p.text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(v.shown));
    // Padding to the area keeps '>' in the last visible column when a double-byte character did
    // not fit.
    screen.padded(shown.c_str(), v.area, true);
    if (v.right) screen.text(">");
}

// Pass 0 as `first` for an uncut field: draw_value ignores it there, but the cursor is still
// counted from it.
void move_into_value(Screen& screen, int row, int column, const char* value, int width, Align align, int first, int cursor) {
    PaddedValue p = padded_value(value, width, align);
    int size = static_cast<int>(p.text.size());
    first = std::clamp(first, 0, size);
    cursor = std::clamp(cursor, first, size);
    int visible = visible_columns(screen, column, width);
    bool left = visible < width && view_from(p, visible, first).left;
    screen.move_into(row, column + (left ? 1 : 0), p.text.c_str() + first, cursor - first);
}

// Labels lie two nodes apart. The step also runs after the last label, so that node needs a `prev`
// too.
void draw_labels(Screen& screen, StringNode* first_label, int limit, int current, int highlight, bool field_after_each) {
    StringNode* label = first_label;
    for (int i = 0; i < limit; ++i, label = label->prev->prev) {
        if (i == current) screen.send(highlight);
        screen.text(label->text);
        if (i == current || field_after_each) screen.send(TS_FIELD);
    }
}

void blank_labels(Screen& screen, StringNode* first_label, int limit, int column, int row) {
    screen.move(row, column);
    StringNode* label = first_label;
    for (int i = 0; i < limit; ++i, label = label->prev->prev)
        screen.padded("", static_cast<int>(std::strlen(label->text)), false);
}

// No scroll is passed, so a cut field is shown from its first byte here.
void draw_field(Screen& screen, const Field* f) {
    if (is_select(f)) {
        screen.move(f->row, f->column);
        draw_labels(screen, first_label(f), choice_count(f), current_choice(f), highlight_of(f->flags), true);
    } else {
        draw_value(screen, f->row, f->column, f->value, f->width, is_number(f) ? Align::RIGHT : Align::LEFT);
    }
}
