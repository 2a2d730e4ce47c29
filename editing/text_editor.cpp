#include "editing/text_editor.h"

#include <climits>
#include <cstring>

#include "editing/key_map.h"
#include "platform/streams.h"
#include "text/sjis.h"
#include "terminal/terminal_strings.h"

namespace {

// A draw that only places the cursor.
constexpr int NO_REDRAW = INT_MAX;

// Draws the field from byte `from` to its end (NO_REDRAW: none of it), then
// places the cursor and shows it. Places in the value go by the columns the
// terminal draws (the blanks of narrow characters come at the end of the
// field).
void draw_text(const LineState& line, int column, int row, int cursor, bool first, int from) {
    const char* value = line.text;
    int width = line.width;
    term_send(TS_CURSOR_OFF);
    if (from == 0) {
        term_move(row, column);
        term_padded(value, width, true);
    } else if (from != NO_REDRAW) {
        term_move_into(row, column, value, from);
        term_padded(value + from, width - from, true);
    }
    // A stored cursor on a second byte is shown on its lead byte.
    int shown = cursor;
    if (first && cursor <= line.length && sjis_byte_type(value, cursor) == 2) shown = cursor - 1;
    term_move_into(row, column, value, shown);
    term_send(TS_CURSOR_ON);
}

}  // namespace

TextEditor::TextEditor(char* value, int width, int column, int row, int16_t& cursor, int16_t& edited)
    : line_{value, static_cast<int16_t>(std::strlen(value)), static_cast<int16_t>(width)},
      column_(column),
      row_(row),
      cursor_(cursor),
      edited_(edited) {}

void TextEditor::open() {
    overflow_clear();
    if (cursor_ >= line_.width) cursor_ = static_cast<int16_t>(line_.width - 1);
    if (cursor_ < 0) cursor_ = 0;
    pos_ = cursor_;
}

KeyUse TextEditor::use(int& key) const {
    char byte = static_cast<char>(key);
    if (is_lead(byte)) return KeyUse::LEAD;
    if (is_print(byte)) return KeyUse::TEXT;
    return KeyUse::COMMAND;
}

void TextEditor::draw() {
    draw_text(line_, column_, row_, pos_, first_, redraw_from_);
    redraw_from_ = NO_REDRAW;
}

// Every change an action makes lies at or after the character before the
// new cursor (insertions at the cursor, deletions at or before it, refills
// at the end of the text), so the field is redrawn from there: from its
// start in the first-key state or near the start. The earliest such place
// of the actions since the last draw is kept (a paste is many).
void TextEditor::note_redraw() {
    int from = 0;
    if (!first_ && pos_ > 2) from = sjis_byte_type(line_.text, pos_ - 1) == 2 ? pos_ - 2 : pos_ - 1;
    if (from < redraw_from_) redraw_from_ = from;
}

void TextEditor::clamp_first() {
    if (first_) pos_ = clamp_cursor(pos_, line_.length, line_.text);
}

Outcome TextEditor::leave(int code) {
    cursor_ = static_cast<int16_t>(pos_);
    return leave_with(code);
}

Outcome TextEditor::take(const Action& action) {
    if (action.kind == Action::COMMAND) return take_command(action.code);
    edited_ = 1;
    clamp_first();
    if (action.kind == Action::PAIR) {
        pos_ = insert_double(line_, static_cast<char>(action.key), static_cast<char>(action.second), pos_);
    } else {
        pos_ = insert_char(line_, static_cast<char>(action.key), pos_);
    }
    first_ = false;
    cursor_ = static_cast<int16_t>(pos_);
    note_redraw();
    return stay();
}

Outcome TextEditor::take_command(int code) {
    bool acted = true;
    bool moved = false;  // only the cursor moved: the text is not drawn
    switch (code) {
    case CMD_NONE:
        acted = false;
        break;
    case CMD_QUIT:
    case CMD_RUN_EXIT:
    case CMD_RUN:
    case CMD_PREV_FIELD:
    case CMD_NEXT_FIELD:
    case CMD_NEXT_FIELD_ALT:
        edited_ = 0;
        return leave(code);
    case CMD_CHAR_LEFT:
        clamp_first();
        pos_ = prev_char(line_, pos_);
        moved = true;
        break;
    case CMD_CHAR_RIGHT:
        clamp_first();
        pos_ = next_char(line_, pos_);
        moved = true;
        break;
    case CMD_WORD_LEFT:
        clamp_first();
        pos_ = word_left(line_, pos_);
        moved = true;
        break;
    case CMD_WORD_RIGHT:
        clamp_first();
        pos_ = word_right(line_, pos_);
        moved = true;
        break;
    case CMD_START:
        pos_ = 0;
        moved = true;
        break;
    case CMD_END:
        pos_ = line_.length;
        moved = true;
        break;
    case CMD_DELETE_CHAR:
        edited_ = 1;
        clamp_first();
        delete_char(line_, pos_, DEL_AT);
        break;
    case CMD_BACKSPACE:
        edited_ = 1;
        clamp_first();
        if (pos_ > 0) pos_ = delete_char(line_, prev_char(line_, pos_), DEL_BEFORE);
        break;
    case CMD_UNDELETE:
        edited_ = 1;
        clamp_first();
        if (deletion_ring_empty()) {
            acted = false;
        } else {
            pos_ = undelete_char(line_, pos_);
        }
        break;
    case CMD_PASTE:
    case CMD_PASTE_POP:
    case CMD_RESET_DEFAULT:
    case CMD_SWAP_SAVED:
        edited_ = 1;
        return leave(code);
    case CMD_DELETE_TO_END:
        edited_ = 1;
        clamp_first();
        while (pos_ < line_.length) delete_char(line_, pos_, DEL_AT);
        break;
    case CMD_DELETE_TO_START:
        edited_ = 1;
        clamp_first();
        while (pos_ > 0) pos_ = delete_char(line_, prev_char(line_, pos_), DEL_BEFORE);
        break;
    default:  // clear, history, cut, copy, typing switch
        return leave(code);
    }
    if (acted) first_ = false;
    cursor_ = static_cast<int16_t>(pos_);
    if (!moved) note_redraw();
    return stay();
}
