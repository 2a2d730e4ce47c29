/*
 * Holds the editors for template, number and selection fields, the wait for a command where there
 * is nothing to edit, and the helpers that turn a selection into a typing field. The event loop
 * opens an editor, then for each key asks use how to read it, hands the result to take and draws
 * again, until take answers with a code to leave and close runs. The template and number editors
 * write straight into the field's value and the selection editor into its choice index, so changes
 * stand without a separate step to store them.
 */
#include "editing/field_editors.h"

#include <cstring>

#include "editing/field_drawing.h"
#include "editing/key_map.h"
#include "model/field_kinds.h"
#include "model/field_values.h"
#include "terminal/keyboard.h"
#include "text/sjis.h"

namespace {

// Key 0 is kept out because strchr finds the terminating null of any string. Keys above 0xFF are
// kept out because strchr narrows its argument to a char, so 0x141 would pass for 'A'.
bool in_set(const char* set, int key) {
    return key > 0 && key <= 0xFF && set != nullptr && std::strchr(set, key) != nullptr;
}

// Gives back `cursor` itself when nothing is free to the left; CMD_END relies on this by starting
// from the width.
int free_left(const Template& t, int cursor) {
    for (int p = cursor - 1; p >= 0; --p)
        if (t.free_at(p)) return p;
    return cursor;
}

// Gives back `cursor` itself when nothing is free to the right; CMD_START relies on this by
// starting from -1, and paste to notice the last free position.
int free_right(const Template& t, int cursor, int width) {
    for (int p = cursor + 1; p < width; ++p)
        if (t.free_at(p)) return p;
    return cursor;
}

int run_start(const Template& t, int p) {
    while (p > 0 && t.free_at(p - 1)) --p;
    return p;
}

// With positions 0 to 2 free, 3 fixed and 4 to 5 free, the cursor goes from 5 to 4, the start of
// its own run, and from 4 over the fixed position to 0.
int template_word_left(const Template& t, int cursor) {
    if (cursor <= 0) return cursor;
    if (t.free_at(cursor - 1)) return run_start(t, cursor - 1);
    for (int p = cursor - 2; p >= 0; --p)
        if (t.free_at(p)) return run_start(t, p);
    return cursor;
}

// In the same layout with a width of 6, the cursor goes from 1 to 4, the start of the next run.
// From 4 there is no next run, so it goes to 5, the last free position of its own.
int template_word_right(const Template& t, int cursor, int width) {
    int p = cursor;
    while (p < width && t.free_at(p)) ++p;
    int last_free = p > cursor ? p - 1 : cursor;
    while (p < width && !t.free_at(p)) ++p;
    return p < width ? p : last_free;
}

int text_length(const char* text) { return static_cast<int>(std::strlen(text)); }

}  // namespace

// ---- Template fields

TemplateEditor::TemplateEditor(char* value, int width, int column, int row, int16_t& cursor,
                               const char* tmpl, const char* set, uint16_t flags, MessageRow* messages)
    : value_(value),
      width_(width),
      column_(column),
      row_(row),
      cursor_(cursor),
      template_{tmpl, tmpl ? text_length(tmpl) : 0},
      set_(set),
      flags_(flags),
      length_(text_length(value)),
      message_(messages) {
    if (template_.length > width) template_.length = width;
}

// The cursor starts on the first free position from the stored one on,
// else on the last free one.
void TemplateEditor::open(Screen&) {
    int pos = cursor_;
    if (pos >= width_) pos = width_ - 1;
    if (pos < 0) pos = 0;
    while (pos < width_ && !template_.free_at(pos)) ++pos;
    // Nothing is free from the stored position on, so the search goes back from the last column. A
    // template with no free position at all ends on 0.
    if (pos >= width_) {
        pos = width_ - 1;
        while (pos > 0 && !template_.free_at(pos)) --pos;
        if (pos < 0) pos = 0;
    }
    pos_ = pos;
    cursor_ = static_cast<int16_t>(pos);
}

KeyUse TemplateEditor::use(int& key) const {
    if (is_lead(static_cast<char>(key))) return KeyUse::LEAD;  // a double-byte character is ignored
    // Home and End: no letter to fold.
    if (is_command_key(key)) return KeyUse::COMMAND;
    return template_takes(set_, flags_, key) ? KeyUse::TEXT : KeyUse::COMMAND;
}

// The cursor goes by the columns the terminal draws, as in a text field.
void TemplateEditor::draw(Screen& screen) {
    message_.draw(screen);
    // The scroll is kept from one draw to the next, so the shown part moves only when the cursor
    // would leave it.
    scroll_ = value_scroll(screen, value_, width_, Align::RIGHT, column_, scroll_, pos_);
    draw_value(screen, row_, column_, value_, width_, Align::RIGHT, scroll_);
    move_into_value(screen, row_, column_, value_, width_, Align::RIGHT, scroll_, pos_);
    screen.send(TS_CURSOR_ON);
}

void TemplateEditor::close(Screen& screen) { message_.close(screen); }

void TemplateEditor::form_repainted(Screen&) { message_.repainted(); }

void TemplateEditor::paste(const std::string& text) {
    int left_out = 0;
    bool at_end = false;  // the last free position is written
    for (std::size_t i = 0; i < text.size(); ++i) {
        int key = static_cast<unsigned char>(text[i]);
        KeyUse u = use(key);
        if (u == KeyUse::LEAD) {
            ++i;  // a double-byte character is never taken
            continue;
        }
        if (u != KeyUse::TEXT) continue;
        // A further byte would overwrite the one just written at the last free position, so it is
        // counted instead of taken.
        if (at_end) {
            ++left_out;
            continue;
        }
        int before = pos_;
        take({Action::BYTE, key, 0, CMD_NONE});
        // A cursor that did not move means free_right found nothing more, so this byte went into
        // the last free position.
        at_end = pos_ == before;
    }
    if (left_out == 0) return;
    // Set only after the loop, because each take clears the message.
    message_.ring();
    message_.set(paste_cut_message(left_out));
}

Outcome TemplateEditor::take(const Action& action) {
    message_.set("");
    const Template& t = template_;
    if (action.kind == Action::PAIR) return stay();
    if (action.kind == Action::BYTE) {
        // Bytes are only replaced within the text the value had when the editor was made, so its
        // length and terminating null stay as they were.
        if (pos_ < length_) value_[pos_] = static_cast<char>(action.key);
        pos_ = free_right(t, pos_, width_);
    } else {
        switch (action.code) {
        case CMD_CHAR_LEFT:
        case CMD_BACKSPACE:
            pos_ = free_left(t, pos_);
            break;
        case CMD_CHAR_RIGHT:
            pos_ = free_right(t, pos_, width_);
            break;
        case CMD_WORD_LEFT:
            pos_ = template_word_left(t, pos_);
            break;
        case CMD_WORD_RIGHT:
            pos_ = template_word_right(t, pos_, width_);
            break;
        case CMD_START:  // the first free position
            // -1 means that no position is free, and the cursor stays where it is.
            if (int first = free_right(t, -1, width_); first >= 0) pos_ = first;
            break;
        case CMD_END:  // the last free position
            // The width itself comes back when no position is free, and the cursor stays.
            if (int last = free_left(t, width_); last < width_) pos_ = last;
            break;
        case CMD_RESET_DEFAULT:
            return leave_with(action.code);
        default:
            if (leaves_field(action.code)) return leave_with(action.code);
            break;
        }
    }
    // The returns that leave the field skip this line, but they do not move the cursor, so the
    // stored position is still right.
    cursor_ = static_cast<int16_t>(pos_);
    return stay();
}

// ---- Number fields

NumberEditor::NumberEditor(char* value, int width, int column, int row, uint16_t flags, const char* ignore,
                           MessageRow* messages)
    : value_(value),
      width_(width),
      column_(column),
      row_(row),
      flags_(flags),
      ignore_(ignore),
      clear_((flags & FLAG_CLEAR) != 0),
      message_(messages) {}

int NumberEditor::length() const { return text_length(value_); }

// Works once: the first digit, point or sign put in empties the old value, and later ones add to
// what was typed since.
void NumberEditor::start_fresh() {
    if (clear_) {
        value_[0] = '\0';
        clear_ = false;
    }
}

// A byte too many for the field is dropped without a word. The value needs room for the width and
// one more byte, the terminating null.
void NumberEditor::append(char byte) {
    start_fresh();
    int n = length();
    if (n < width_) {
        value_[n] = byte;
        value_[n + 1] = '\0';
    }
}

// The same sign again removes it, the other sign replaces it.
void NumberEditor::sign(char s) {
    // With "-12", a '-' gives "12" and a '+' gives "+12". While the clearing is still due the old
    // value goes first, so '-' leaves just "-".
    start_fresh();
    int n = length();
    char other = s == '+' ? '-' : '+';
    if (value_[0] == s) {
        // Moving n bytes from the second one on brings the terminating null along.
        std::memmove(value_, value_ + 1, static_cast<std::size_t>(n));
    } else if (value_[0] == other) {
        value_[0] = s;
    } else if (n < width_) {
        // n + 1 bytes, so that the terminating null moves too. A full field takes no new sign.
        std::memmove(value_ + 1, value_, static_cast<std::size_t>(n + 1));
        value_[0] = s;
    }
}

void NumberEditor::open(Screen& screen) {
    // The highlight stays in force for the draws that follow; draw itself does not send it.
    screen.send(highlight_of(flags_));
    screen.send(TS_CURSOR_OFF);
}

// The repaint drew the form plainly and showed the cursor.
void NumberEditor::form_repainted(Screen& screen) {
    message_.repainted();
    open(screen);
}

// Left: the number plain again, the cursor shown. A command that replaces
// the value keeps the highlight: the editor is opened again at once.
void NumberEditor::close(Screen& screen) {
    message_.close(screen);
    if (!left_) return;
    screen.send(TS_FIELD);
    draw_value(screen, row_, column_, value_, width_, Align::RIGHT);
    screen.send(TS_CURSOR_ON);
}

KeyUse NumberEditor::use(int& key) const {
    // Ignored bytes count as text so that take can swallow them; as commands they would go through
    // the key maps.
    if (in_set(ignore_, key)) return KeyUse::TEXT;
    if (is_number_byte(key)) return KeyUse::TEXT;
    return KeyUse::COMMAND;
}

// The cursor stands on the last column, where digits come; a field the
// window cuts shows its end.
void NumberEditor::draw(Screen& screen) {
    message_.draw(screen);
    if (!value_cut(screen, column_, width_)) {
        draw_value(screen, row_, column_, value_, width_, Align::RIGHT);
        screen.move(row_, column_ + width_ - 1);
        return;
    }
    // The view is worked out from 0 at each draw with the cursor on the last byte: "1234567890" in
    // 5 visible columns shows "<7890".
    int scroll = value_scroll(screen, value_, width_, Align::RIGHT, column_, 0, width_ - 1);
    draw_value(screen, row_, column_, value_, width_, Align::RIGHT, scroll);
    move_into_value(screen, row_, column_, value_, width_, Align::RIGHT, scroll, width_ - 1);
}

// A byte the field would grow by: a digit, the first point, the first sign.
bool NumberEditor::grows_by(int key) const {
    if (in_set(ignore_, key)) return false;
    if (key == '.') return std::strchr(value_, '.') == nullptr;
    if (key == '+' || key == '-') return value_[0] != '+' && value_[0] != '-';
    return true;
}

void NumberEditor::paste(const std::string& text) {
    int left_out = 0;
    for (char c : text) {
        int key = static_cast<unsigned char>(c);
        if (use(key) != KeyUse::TEXT) continue;
        // Must be worked out before take, which changes both the value and clear_. A value about
        // to be cleared is not full: pasting "4567" over "123" in a width of 3 with the clearing
        // due gives "456" and one byte left out.
        bool full = !clear_ && length() >= width_ && grows_by(key);
        take({Action::BYTE, key, 0, CMD_NONE});
        if (full) ++left_out;
    }
    if (left_out == 0) return;
    message_.ring();
    // As in the template editor, the message comes after the loop because take empties it.
    message_.set(paste_cut_message(left_out));
}

Outcome NumberEditor::take(const Action& action) {
    message_.set("");
    if (action.kind != Action::COMMAND) {
        int key = action.key;
        if (in_set(ignore_, key)) {
            // ignored
        } else if (key == '.') {
            if (std::strchr(value_, '.') == nullptr) append('.');
        } else if (key == '+' || key == '-') {
            sign(static_cast<char>(key));
        } else {
            append(static_cast<char>(key));
        }
        return stay();
    }
    int code = action.code;
    int n = length();
    switch (code) {
    case CMD_DELETE_CHAR:
    case CMD_BACKSPACE:
        if (n > 0) value_[n - 1] = '\0';
        // Deleting means the old value is being edited, so the next digit must not clear it: "125"
        // with the clearing due becomes "12", and a 7 then makes "127".
        clear_ = false;
        return stay();
    case CMD_CLEAR_FIELD:
    case CMD_RESET_DEFAULT:
    case CMD_SWAP_SAVED:
        return leave_with(code);
    default:
        if (!leaves_field(code)) return stay();
        // Set on this path alone, so that close draws the number plain; the three codes above
        // leave the highlight on.
        left_ = true;
        return leave_with(code);
    }
}

// ---- Selection fields

namespace {

// The next choice after `count` (wrapping) whose label starts with the
// folded initial, or `count`.
int choose_by_initial(StringNode* first_label, int limit, int count, char initial) {
    // Looks at each other label once and never at the current one. With "Red", "Blue" and "Black",
    // a 'B' goes from "Blue" to "Black", and another wraps past "Red" to "Blue".
    StringNode* label = choice_label(first_label, count);
    int i = count;
    for (int step = 1; step < limit; ++step) {
        // Starts over from the first label instead of stepping past the last node.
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

SelectionEditor::SelectionEditor(StringNode* first_label, int limit, int column, int row, int16_t& count,
                                 int highlight)
    : first_label_(first_label), limit_(limit), column_(column), row_(row), count_(count), highlight_(highlight) {}

void SelectionEditor::open(Screen&) {
    // The order matters with no labels: this line gives -1 and the next one brings it back to 0.
    if (count_ >= limit_) count_ = static_cast<int16_t>(limit_ - 1);
    if (count_ < 0) count_ = 0;
}

KeyUse SelectionEditor::use(int& key) const {
    return is_print(static_cast<char>(key)) ? KeyUse::TEXT : KeyUse::COMMAND;
}

// The labels, then the cursor at the start of the current one.
void SelectionEditor::draw(Screen& screen) {
    // Sent first so that the labels before the current one are drawn plain.
    screen.send(TS_FIELD);
    screen.move(row_, column_);
    draw_labels(screen, first_label_, limit_, count_, highlight_, false);
    int column = column_;
    StringNode* label = first_label_;
    // Labels have no separator, so the column is the sum of the lengths before: with "Yes" and
    // "No", the second starts 3 columns on.
    for (int i = 0; i < count_; ++i, label = label->prev->prev) column += text_length(label->text);
    screen.move(row_, column);
    screen.send(TS_CURSOR_ON);
}

Outcome SelectionEditor::take(const Action& action) {
    if (action.kind != Action::COMMAND) {
        count_ = static_cast<int16_t>(
            choose_by_initial(first_label_, limit_, count_, fold_upper(static_cast<char>(action.key))));
        return stay();
    }
    int code = action.code;
    // The range relies on the codes from CMD_CHAR_LEFT to CMD_WORD_RIGHT being moves; another code
    // numbered between them would count as one.
    bool moves = (code >= CMD_CHAR_LEFT && code <= CMD_WORD_RIGHT) || code == CMD_START || code == CMD_END;
    // Without labels, limit_ - 1 would store -1 as the choice.
    if (limit_ <= 0 && moves) return stay();
    switch (code) {
    case CMD_CHAR_LEFT:
        // Wraps at both ends: with three labels, left from 0 gives 2 and right from 2 gives 0. The
        // word moves stop at the ends.
        count_ = static_cast<int16_t>(count_ == 0 ? limit_ - 1 : count_ - 1);
        break;
    case CMD_CHAR_RIGHT:
        count_ = static_cast<int16_t>(count_ >= limit_ - 1 ? 0 : count_ + 1);
        break;
    case CMD_WORD_LEFT:
    case CMD_START:
        count_ = 0;
        break;
    case CMD_WORD_RIGHT:
    case CMD_END:
        count_ = static_cast<int16_t>(limit_ - 1);
        break;
    case CMD_TOGGLE_TYPING:
        return leave_with(code);
    default:
        if (leaves_field(code)) return leave_with(code);
        break;
    }
    return stay();
}

// ---- No editable field

void CommandWait::open(Screen& screen) { screen.send(TS_CURSOR_OFF); }

void CommandWait::form_repainted(Screen& screen) { screen.send(TS_CURSOR_OFF); }

void CommandWait::close(Screen& screen) { screen.send(TS_CURSOR_ON); }

// Text and double-byte characters are named as such so that take drops them and they do not reach
// the key maps.
KeyUse CommandWait::use(int& key) const {
    char byte = static_cast<char>(key);
    if (is_lead(byte)) return KeyUse::LEAD;
    if (is_print(byte)) return KeyUse::TEXT;
    return KeyUse::COMMAND;
}

Outcome CommandWait::take(const Action& action) {
    // Without a field there is nothing to act on here, so any command but CMD_NONE goes back to
    // the caller.
    if (action.kind != Action::COMMAND || action.code == CMD_NONE) return stay();
    return leave_with(action.code);
}

// ---- Typing into a selection field

void enter_typing(Screen& screen, StringNode* first_label, int limit, int count, int column, int row, char* value,
                  int width) {
    // The plain attribute goes first, so that the blanks over the labels carry no highlight.
    screen.send(TS_FIELD);
    blank_labels(screen, first_label, limit, column, row);
    if (limit > 0) {
        if (count >= limit) count = limit - 1;
        if (count < 0) count = 0;
        // The node after a label along `prev` holds the text that typing starts from, which is why
        // labels lie two nodes apart.
        sjis_copy(value, choice_label(first_label, count)->prev->text, width);
    } else {
        value[0] = '\0';
    }
}

void blank_field(Screen& screen, int width, int column, int row) {
    // Covers the field's whole width, where blank_labels covers only the lengths of the labels.
    screen.move(row, column);
    screen.padded("", width, false);
}
