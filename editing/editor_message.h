// What an editor says on the message row while its field is edited: a
// text shown at the next draw and kept until it changes, the row given
// back as the form has it once the text is gone or the field is left; and
// the bell that goes with it.
#pragma once

#include <string>

#include "editing/message_row.h"
#include "errors/error_report.h"
#include "terminal/screen.h"

class EditorMessage {
public:
    // No row: nothing is said (the bell still rings).
    explicit EditorMessage(MessageRow* row) : row_(row) {}

    // The text for the row; empty: the row as the form has it.
    void set(std::string text);
    const std::string& text() const { return text_; }
    // The next draw rings the bell.
    void ring() { bell_ = true; }
    // Shows the text, or gives the row back, when that changed; rings.
    void draw(Screen& screen);
    // The form was painted afresh, its message row too: the text is shown
    // again at the next draw.
    void repainted();
    // The field is left and no draw follows: the row is given back now.
    void close(Screen& screen);

private:
    MessageRow* row_;
    std::string text_;
    bool shown_ = false;  // the row holds a text of this editor
    bool drawn_ = true;   // the row shows text_
    bool bell_ = false;
};

// Message `number` with `what` in place of its %s (the message file's
// texts are no formats).
std::string message_with(MessageNumber number, const char* fallback, const std::string& what);
// Message 306: the bytes a paste left out of its field.
std::string paste_cut_message(int left_out);
