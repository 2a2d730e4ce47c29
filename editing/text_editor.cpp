#include "editing/text_editor.h"

#include <cstring>

#include "editing/key_map.h"
#include "editing/line_editing.h"
#include "platform/keyboard.h"
#include "platform/streams.h"
#include "text/sjis.h"
#include "text/terminal_strings.h"

namespace {

// Draws the field, whole or from the character before the cursor to its
// end, then places the cursor and shows it. Places in the value go by the
// columns the terminal draws (the blanks of narrow characters come at the
// end of the field).
void draw_text(const LineState& line, int column, int row, int cursor, bool first, bool full) {
    const char* value = line.text;
    int width = line.width;
    term_send(TS_CURSOR_OFF);
    if (full) {
        if (first || cursor <= 2) {
            term_move(row, column);
            term_padded(value, width, true);
        } else {
            int start = sjis_byte_type(value, cursor - 1) == 2 ? cursor - 2 : cursor - 1;
            term_move_into(row, column, value, start);
            term_padded(value + start, width - start, true);
        }
    }
    // A stored cursor on a second byte is shown on its lead byte.
    int shown = cursor;
    if (first && cursor <= line.length && sjis_byte_type(value, cursor) == 2) shown = cursor - 1;
    term_move_into(row, column, value, shown);
    term_send(TS_CURSOR_ON);
}

}  // namespace

// Edits the value in place until a command for the form loop arrives; the
// end of input gives CMD_QUIT.
int edit_text(char* value, int width, int column, int row, int16_t& cursor, int16_t& edited) {
    overflow_clear();
    LineState line{value, static_cast<int16_t>(std::strlen(value)), static_cast<int16_t>(width)};
    if (cursor >= width) cursor = static_cast<int16_t>(width - 1);
    if (cursor < 0) cursor = 0;

    bool first = true;
    bool full = true;
    int pos = cursor;
    auto store = [&](int p) { cursor = static_cast<int16_t>(p); };
    auto clamp_first = [&]() {
        if (first) pos = clamp_cursor(pos, line.length, value);
    };

    for (;;) {
        draw_text(line, column, row, pos, first, full);
        full = true;
        int key = read_key();
        bool acted = true;

        if (repainted(key)) continue;  // the field is drawn whole again
        if (is_key_event(key)) {
            edited = 0;
            return event_command(key);
        }
        char byte = static_cast<char>(key);
        if (is_lead(byte)) {
            edited = 1;
            clamp_first();
            int second;
            do second = read_key();
            while (repainted(second));
            if (is_key_event(second)) {
                store(pos);
                edited = 0;
                return event_command(second);
            }
            pos = insert_double(line, byte, static_cast<char>(second), pos);
        } else if (is_print(byte)) {
            edited = 1;
            clamp_first();
            pos = insert_char(line, byte, pos);
        } else {
            int code = read_command(key);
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
                store(pos);
                edited = 0;
                return code;
            case CMD_CHAR_LEFT:
                clamp_first();
                pos = prev_char(line, pos);
                full = false;
                break;
            case CMD_CHAR_RIGHT:
                clamp_first();
                pos = next_char(line, pos);
                full = false;
                break;
            case CMD_WORD_LEFT:
                clamp_first();
                pos = word_left(line, pos);
                full = false;
                break;
            case CMD_WORD_RIGHT:
                clamp_first();
                pos = word_right(line, pos);
                full = false;
                break;
            case CMD_START:
                pos = 0;
                full = false;
                break;
            case CMD_END:
                pos = line.length;
                full = false;
                break;
            case CMD_DELETE_CHAR:
                edited = 1;
                clamp_first();
                delete_char(line, pos, DEL_AT);
                break;
            case CMD_BACKSPACE:
                edited = 1;
                clamp_first();
                if (pos > 0) pos = delete_char(line, prev_char(line, pos), DEL_BEFORE);
                break;
            case CMD_UNDELETE:
                edited = 1;
                clamp_first();
                if (deletion_ring_empty()) {
                    acted = false;
                } else {
                    pos = undelete_char(line, pos);
                }
                break;
            case CMD_PASTE:
            case CMD_PASTE_POP:
            case CMD_RESET_DEFAULT:
            case CMD_SWAP_SAVED:
                edited = 1;
                store(pos);
                return code;
            case CMD_DELETE_TO_END:
                edited = 1;
                clamp_first();
                while (pos < line.length) delete_char(line, pos, DEL_AT);
                break;
            case CMD_DELETE_TO_START:
                edited = 1;
                clamp_first();
                while (pos > 0) pos = delete_char(line, prev_char(line, pos), DEL_BEFORE);
                break;
            default:  // clear, history, cut, copy, typing switch
                store(pos);
                return code;
            }
        }
        if (acted) first = false;
        store(pos);
    }
}
