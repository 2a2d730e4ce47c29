/*
 * Tracks a message through two flags: drawn_ says whether draw() has work left, shown_ whether the
 * row must be given back. set() clears drawn_ only for a changed text, so repeating the same text
 * costs no output.
 */
#include "editing/editor_message.h"

#include <utility>

void EditorMessage::set(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    drawn_ = false;
}

void EditorMessage::draw(Screen& screen) {
    // Comes before the drawn_ test, so the bell rings even when the text is unchanged.
    if (bell_) screen.bell();
    bell_ = false;
    if (drawn_) return;
    drawn_ = true;
    if (!row_) return;
    if (!text_.empty()) {
        row_->show(screen, text_.c_str());
        shown_ = true;
    } else if (shown_) {
        row_->restore(screen);
        shown_ = false;
    }
}

void EditorMessage::repainted() {
    shown_ = false;
    // The painting wiped the row, so only a non-empty text needs drawing again.
    drawn_ = text_.empty();
}

void EditorMessage::close(Screen& screen) {
    if (shown_ && row_) row_->restore(screen);
    shown_ = false;
    drawn_ = true;
}

std::string message_with(MessageNumber number, const char* fallback, const std::string& what) {
    std::string text = program_message(number, fallback);
    std::size_t at = text.find("%s");
    // Only the first %s is replaced; without one, `what` is dropped.
    if (at != std::string::npos) text.replace(at, 2, what);
    return text;
}

std::string paste_cut_message(int left_out) {
    return message_with(MSG_PASTE_CUT, "the paste does not fit in the field; bytes left out: %s",
                        std::to_string(left_out));
}
