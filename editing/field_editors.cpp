#include "editing/field_editors.h"

#include <cstring>

#include "editing/key_map.h"
#include "editing/line_editing.h"
#include "platform/keyboard.h"
#include "platform/streams.h"
#include "text/sjis.h"
#include "text/terminal_strings.h"

namespace {

bool in_set(const char* set, int key) {
    return key > 0 && key <= 0xFF && set != nullptr && std::strchr(set, key) != nullptr;
}

// Free positions of a template are its blanks; the rest are fixed.
struct Template {
    const char* text;
    int length;  // never more than the width
    bool free_at(int p) const { return p >= 0 && p < length && text[p] == ' '; }
};

int free_left(const Template& t, int cursor) {
    for (int p = cursor - 1; p >= 0; --p)
        if (t.free_at(p)) return p;
    return cursor;
}

int free_right(const Template& t, int cursor, int width) {
    for (int p = cursor + 1; p < width; ++p)
        if (t.free_at(p)) return p;
    return cursor;
}

int run_start(const Template& t, int p) {
    while (p > 0 && t.free_at(p - 1)) --p;
    return p;
}

int template_word_left(const Template& t, int cursor) {
    if (cursor <= 0) return cursor;
    if (t.free_at(cursor - 1)) return run_start(t, cursor - 1);
    for (int p = cursor - 2; p >= 0; --p)
        if (t.free_at(p)) return run_start(t, p);
    return cursor;
}

int template_word_right(const Template& t, int cursor, int width) {
    int p = cursor;
    while (p < width && t.free_at(p)) ++p;
    int last_free = p > cursor ? p - 1 : cursor;
    while (p < width && !t.free_at(p)) ++p;
    return p < width ? p : last_free;
}

void write_right_aligned(const char* value, int width, int column, int row) {
    term_move(row, column);
    term_padded(value, width, false);
}

void go_to(int column, int row) { term_move(row, column); }

int highlight_of(uint16_t flags) { return (flags & FLAG_UNDERLINE) ? TS_UNDERLINE : TS_REVERSE; }

int text_length(const char* text) { return static_cast<int>(std::strlen(text)); }

}  // namespace

StringNode* choice_label(StringNode* first_label, int i) {
    StringNode* label = first_label;
    for (; i > 0; --i) label = label->prev->prev;
    return label;
}

// Free positions take members of the set (folded by the case flags);
// fixed positions are never touched.
int edit_template(char* value, int width, int column, int row, int16_t& cursor, const char* tmpl,
                  const char* set, uint16_t flags) {
    Template t{tmpl, tmpl ? text_length(tmpl) : 0};
    if (t.length > width) t.length = width;
    int length = text_length(value);

    int pos = cursor;
    if (pos >= width) pos = width - 1;
    if (pos < 0) pos = 0;
    while (pos < width && !t.free_at(pos)) ++pos;
    if (pos >= width) {
        pos = width - 1;
        while (pos > 0 && !t.free_at(pos)) --pos;
        if (pos < 0) pos = 0;
    }
    cursor = static_cast<int16_t>(pos);

    for (;;) {
        term_send(TS_CURSOR_OFF);
        write_right_aligned(value, width, column, row);
        go_to(column + pos, row);
        term_send(TS_CURSOR_ON);
        int key = read_key();
        if (repainted(key)) continue;
        if (is_key_event(key)) return event_command(key);
        if (is_lead(static_cast<char>(key))) {
            int second;
            do second = read_key();
            while (repainted(second));
            if (is_key_event(second)) return event_command(second);
            continue;
        }
        if (is_command_key(key)) {
            // Home and End: no letter to fold.
        } else if (flags & FLAG_UPPER) {
            key = static_cast<unsigned char>(fold_upper(static_cast<char>(key)));
        } else if (flags & FLAG_LOWER) {
            key = static_cast<unsigned char>(fold_lower(static_cast<char>(key)));
        }
        if (in_set(set, key)) {
            if (pos < length) value[pos] = static_cast<char>(key);
            pos = free_right(t, pos, width);
        } else {
            int code = read_command(key);
            switch (code) {
            case CMD_CHAR_LEFT:
            case CMD_BACKSPACE:
                pos = free_left(t, pos);
                break;
            case CMD_CHAR_RIGHT:
                pos = free_right(t, pos, width);
                break;
            case CMD_WORD_LEFT:
                pos = template_word_left(t, pos);
                break;
            case CMD_WORD_RIGHT:
                pos = template_word_right(t, pos, width);
                break;
            case CMD_START:  // the first free position
                if (int first = free_right(t, -1, width); first >= 0) pos = first;
                break;
            case CMD_END:  // the last free position
                if (int last = free_left(t, width); last < width) pos = last;
                break;
            case CMD_RESET_DEFAULT:
                return code;
            default:
                if (leaves_field(code)) return code;
                break;
            }
        }
        cursor = static_cast<int16_t>(pos);
    }
}

namespace {

struct NumberEdit {
    char* value;
    int width;
    bool clear;

    int length() const { return text_length(value); }
    void start_fresh() {
        if (clear) {
            value[0] = '\0';
            clear = false;
        }
    }
    void append(char byte) {
        start_fresh();
        int n = length();
        if (n < width) {
            value[n] = byte;
            value[n + 1] = '\0';
        }
    }
    // The same sign again removes it, the other sign replaces it.
    void sign(char s) {
        start_fresh();
        int n = length();
        char other = s == '+' ? '-' : '+';
        if (value[0] == s) {
            std::memmove(value, value + 1, static_cast<std::size_t>(n));
        } else if (value[0] == other) {
            value[0] = s;
        } else if (n < width) {
            std::memmove(value + 1, value, static_cast<std::size_t>(n + 1));
            value[0] = s;
        }
    }
};

}  // namespace

// Digits, the point and the signs are only ever added or removed at the
// right end (the sign at the left); the cursor stays hidden.
int edit_number(char* value, int width, int column, int row, uint16_t flags, const char* ignore) {
    NumberEdit num{value, width, (flags & FLAG_CLEAR) != 0};
    term_send(highlight_of(flags));
    term_send(TS_CURSOR_OFF);

    for (;;) {
        write_right_aligned(value, width, column, row);
        go_to(column + width - 1, row);
        int key = read_key();
        int code = CMD_NONE;
        if (repainted(key)) {
            // The repaint drew the form plainly and showed the cursor.
            term_send(highlight_of(flags));
            term_send(TS_CURSOR_OFF);
            continue;
        }
        if (is_key_event(key)) {
            code = event_command(key);
        } else if (in_set(ignore, key)) {
            continue;
        } else if (is_digit(static_cast<char>(key))) {
            num.append(static_cast<char>(key));
        } else if (key == '.') {
            if (std::strchr(value, '.') == nullptr) num.append('.');
        } else if (key == '+' || key == '-') {
            num.sign(static_cast<char>(key));
        } else {
            code = read_command(key);
        }
        int length = num.length();
        switch (code) {
        case CMD_DELETE_CHAR:
        case CMD_BACKSPACE:
            if (length > 0) value[length - 1] = '\0';
            num.clear = false;
            break;
        case CMD_CLEAR_FIELD:
        case CMD_RESET_DEFAULT:
        case CMD_SWAP_SAVED:
            return code;
        default:
            if (!leaves_field(code)) break;
            term_send(TS_FIELD);
            write_right_aligned(value, width, column, row);
            term_send(TS_CURSOR_ON);
            return code;
        }
    }
}

namespace {

void draw_labels(StringNode* first_label, int limit, int column, int row, int count, int highlight) {
    term_send(TS_CURSOR_OFF);
    term_send(TS_FIELD);
    go_to(column, row);
    StringNode* label = first_label;
    for (int i = 0; i < limit; ++i, label = label->prev->prev) {
        if (i == count) term_send(highlight);
        term_text(label->text);
        if (i == count) term_send(TS_FIELD);
    }
    go_to(column, row);
    label = first_label;
    for (int i = 0; i < count; ++i, label = label->prev->prev) {
        int n = text_length(label->text);
        term_right(n);
    }
    term_send(TS_CURSOR_ON);
}

// The next choice after `count` (wrapping) whose label starts with the
// folded initial, or `count`.
int choose_by_initial(StringNode* first_label, int limit, int count, char initial) {
    StringNode* label = choice_label(first_label, count);
    int i = count;
    for (int step = 1; step < limit; ++step) {
        if (++i == limit) {
            i = 0;
            label = first_label;
        } else {
            label = label->prev->prev;
        }
        if (label->text[0] != '\0' && fold_upper(label->text[0]) == initial) return i;
    }
    return count;
}

}  // namespace

int edit_selection(StringNode* first_label, int limit, int column, int row, int16_t& count,
                   int highlight) {
    if (count >= limit) count = static_cast<int16_t>(limit - 1);
    if (count < 0) count = 0;

    for (;;) {
        draw_labels(first_label, limit, column, row, count, highlight);
        int key = read_key();
        if (repainted(key)) continue;
        if (is_key_event(key)) return event_command(key);
        if (is_print(static_cast<char>(key))) {
            count = static_cast<int16_t>(
                choose_by_initial(first_label, limit, count, fold_upper(static_cast<char>(key))));
            continue;
        }
        int code = read_command(key);
        if (limit <= 0 && ((code >= CMD_CHAR_LEFT && code <= CMD_WORD_RIGHT) || code == CMD_START || code == CMD_END))
            continue;
        switch (code) {
        case CMD_CHAR_LEFT:
            count = static_cast<int16_t>(count == 0 ? limit - 1 : count - 1);
            break;
        case CMD_CHAR_RIGHT:
            count = static_cast<int16_t>(count >= limit - 1 ? 0 : count + 1);
            break;
        case CMD_WORD_LEFT:
        case CMD_START:
            count = 0;
            break;
        case CMD_WORD_RIGHT:
        case CMD_END:
            count = static_cast<int16_t>(limit - 1);
            break;
        case CMD_TOGGLE_TYPING:
            return code;
        default:
            if (leaves_field(code)) return code;
            break;
        }
    }
}

// Blanks the labels and starts the value from the current choice's value.
void blank_labels(StringNode* first_label, int limit, int column, int row) {
    go_to(column, row);
    StringNode* label = first_label;
    for (int i = 0; i < limit; ++i, label = label->prev->prev) term_padded("", text_length(label->text), false);
}

void enter_typing(StringNode* first_label, int limit, int count, int column, int row, char* value,
                  int width) {
    term_send(TS_CURSOR_OFF);
    term_send(TS_FIELD);
    blank_labels(first_label, limit, column, row);
    if (limit > 0) {
        if (count >= limit) count = limit - 1;
        if (count < 0) count = 0;
        sjis_copy(value, choice_label(first_label, count)->prev->text, width);
    } else {
        value[0] = '\0';
    }
    term_send(TS_CURSOR_ON);
}

void blank_field(int width, int column, int row) {
    term_send(TS_CURSOR_OFF);
    term_move(row, column);
    term_padded("", width, false);
    term_send(TS_CURSOR_ON);
}
