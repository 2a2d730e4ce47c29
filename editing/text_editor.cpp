#include "editing/text_editor.h"

#include <cstring>

#include "editing/field_drawing.h"
#include "editing/key_map.h"
#include "errors/error_report.h"
#include "platform/locale_codec.h"
#include "platform/streams.h"
#include "platform/system.h"
#include "text/sjis.h"

namespace {

// The message that a completion did not fit, with the whole word it would
// have made, shown as the listing shows names.
std::string cut_message(const std::string& word) {
    return message_with(MSG_COMPLETION_CUT, "the completion does not fit in the field: %s", completion_shown(word));
}

// A single byte typed as text: a printable one, or one of the user's own
// bytes where nothing is converted.
bool typed_as_text(char byte) { return is_print(byte) || codec_raw_user_byte(byte); }

// The bytes of a paste that the field takes as text: its characters.
int typed_bytes(const std::string& text) {
    int n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_lead(text[i]) && i + 1 < text.size()) {
            n += 2;
            ++i;
        } else if (typed_as_text(text[i])) {
            ++n;
        }
    }
    return n;
}

}  // namespace

TextEditor::TextEditor(char* value, int width, int column, int row, int16_t& cursor, int16_t& edited,
                       MessageRow* messages, ByteRing* deleted)
    : line_{value, static_cast<int16_t>(std::strlen(value)), static_cast<int16_t>(width),
            deleted ? deleted : &own_deleted_, &overflow_},
      column_(column),
      row_(row),
      cursor_(cursor),
      edited_(edited),
      message_(messages) {}

void TextEditor::open(Screen& screen) {
    listing_columns_ = screen.columns();
    overflow_.clear();
    if (cursor_ >= line_.width) cursor_ = static_cast<int16_t>(line_.width - 1);
    if (cursor_ < 0) cursor_ = 0;
    pos_ = cursor_;
}

KeyUse TextEditor::use(int& key) const {
    char byte = static_cast<char>(key);
    if (is_lead(byte)) return KeyUse::LEAD;
    if (typed_as_text(byte)) return KeyUse::TEXT;
    return KeyUse::COMMAND;
}

// The field, then the cursor. Places in the value go by the columns the
// terminal draws (the blanks of narrow characters come at the end of the
// field). A field the window cuts is scrolled so that the cursor is in
// sight.
void TextEditor::draw(Screen& screen) {
    const char* value = line_.text;
    int width = line_.width;
    message_.draw(screen);
    // A stored cursor on a second byte is shown on its lead byte.
    int shown = pos_;
    if (first_ && pos_ <= line_.length && sjis_byte_type(value, pos_) == 2) shown = pos_ - 1;
    if (value_cut(screen, column_, width)) {
        scroll_ = value_scroll(screen, value, width, Align::LEFT, column_, scroll_, shown);
        draw_value(screen, row_, column_, value, width, Align::LEFT, scroll_);
        move_into_value(screen, row_, column_, value, width, Align::LEFT, scroll_, shown);
    } else {
        scroll_ = 0;
        draw_value(screen, row_, column_, value, width, Align::LEFT);
        // A default the first character typed replaces shows as selected.
        if (replace_ && first_) {
            screen.move(row_, column_);
            screen.send(TS_REVERSE);
            screen.text(value);
            screen.send(TS_FIELD);
        }
        screen.move_into(row_, column_, value, shown);
    }
    screen.send(TS_CURSOR_ON);
}

// The form was painted afresh: its message row too.
void TextEditor::form_repainted(Screen& screen) {
    listing_columns_ = screen.columns();
    if (listed_) message_.set(completion_listing(completion_, listing_columns_));  // for the new width
    message_.repainted();
    scroll_ = 0;
}

void TextEditor::end_completion() {
    completing_ = false;
    listed_ = false;
    step_ = -1;
    message_.set("");
}

// Inserts text at the cursor as typing it would: a full field pushes its
// last characters out, a character that does not fit is skipped and the
// ones after it still go in where they fit, and a byte that is no
// character to type is skipped. Returns how many bytes of the text before
// and the text inserted are not in the field after that.
int TextEditor::insert_text(const std::string& text) {
    int whole = line_.length + static_cast<int>(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (is_lead(c) && i + 1 < text.size()) {
            pos_ = insert_double(line_, c, text[i + 1], pos_);
            i += 2;
        } else {
            if (typed_as_text(c)) pos_ = insert_char(line_, c, pos_);
            ++i;
        }
    }
    return whole - line_.length;
}

// A paste is typed; what does not fit rings the bell and is counted on the
// message row (the next key gives the row back).
void TextEditor::paste(const std::string& text) {
    int typed = typed_bytes(text);
    if (typed > 0) take_default_away();
    int whole = line_.length + typed;
    FieldEditor::paste(text);
    int left_out = whole - line_.length;
    if (left_out > 0) paste_cut(left_out);
}

void TextEditor::paste_cut(int left_out) {
    message_.ring();
    message_.set(paste_cut_message(left_out));
}

// CMD_COMPLETE: the word before the cursor completed as a file name. A
// second one after several names were found puts the next of them in its
// place; no name rings the bell.
void TextEditor::complete() {
    clamp_first();
    first_ = false;
    bool fits = true;
    if (completing_) {
        step_ = completion_next(completion_, step_);
        while (pos_ > word_start_) pos_ = delete_char(line_, prev_char(line_, pos_), DEL_REPLACED);
        fits = insert_text(completion_candidate_word(completion_, step_)) == 0;
        edited_ = 1;
    } else {
        word_start_ = words_ ? completion_word_start(line_.text, pos_) : 0;
        std::string word(line_.text + word_start_, static_cast<std::size_t>(pos_ - word_start_));
        const char* home = env_get("HOME");
        completion_ = complete_file_name(word, ".", home ? home : "");
        if (completion_.candidates.empty()) {
            message_.ring();
            return;
        }
        if (!completion_.insert.empty()) {
            fits = insert_text(completion_.insert) == 0;
            edited_ = 1;
        }
        completing_ = completion_.candidates.size() > 1;
        step_ = -1;
    }
    listed_ = fits && completing_;
    if (!fits) {
        message_.ring();
        std::string whole = step_ >= 0 ? completion_candidate_word(completion_, step_)
                                       : completion_.typed_directory + completion_.typed_name + completion_.insert;
        message_.set(cut_message(whole));
    } else if (completing_) {
        message_.set(completion_listing(completion_, listing_columns_));
    }
}

void TextEditor::clamp_first() {
    if (first_) pos_ = clamp_cursor(pos_, line_.length, line_.text);
}

// Before the first character typed into an untouched default: the default
// goes, into the deletion ring, so that undelete brings it back.
void TextEditor::take_default_away() {
    if (!replace_ || !first_) return;
    replace_ = false;
    pos_ = 0;
    while (line_.length > 0) delete_char(line_, 0, DEL_AT);
}

Outcome TextEditor::leave(int code) {
    cursor_ = static_cast<int16_t>(pos_);
    end_completion();
    return leave_with(code);
}

// No draw follows: the message row is given back now.
void TextEditor::close(Screen& screen) {
    message_.close(screen);
}

Outcome TextEditor::take(const Action& action) {
    if (action.kind == Action::COMMAND) return take_command(action.code);
    end_completion();
    edited_ = 1;
    take_default_away();
    clamp_first();
    if (action.kind == Action::PAIR) {
        pos_ = insert_double(line_, static_cast<char>(action.key), static_cast<char>(action.second), pos_);
    } else {
        pos_ = insert_char(line_, static_cast<char>(action.key), pos_);
    }
    first_ = false;
    cursor_ = static_cast<int16_t>(pos_);
    return stay();
}

Outcome TextEditor::take_command(int code) {
    bool acted = true;
    if (code != CMD_COMPLETE) end_completion();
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
    case CMD_PAGE_UP:
    case CMD_PAGE_DOWN:
        edited_ = 0;
        return leave(code);
    case CMD_CHAR_LEFT:
        clamp_first();
        pos_ = prev_char(line_, pos_);
        break;
    case CMD_CHAR_RIGHT:
        clamp_first();
        pos_ = next_char(line_, pos_);
        break;
    case CMD_WORD_LEFT:
        clamp_first();
        pos_ = word_left(line_, pos_);
        break;
    case CMD_WORD_RIGHT:
        clamp_first();
        pos_ = word_right(line_, pos_);
        break;
    case CMD_START:
        pos_ = 0;
        break;
    case CMD_END:
        pos_ = line_.length;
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
        if (line_.deleted->empty()) {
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
    case CMD_COMPLETE:
        complete();
        break;
    default:  // clear, history, cut, copy, typing switch
        return leave(code);
    }
    if (acted) first_ = false;
    cursor_ = static_cast<int16_t>(pos_);
    return stay();
}
