// The editor of text fields (and of selection fields while typing).
#pragma once

#include <cstdint>
#include <string>

#include "editing/event_loop.h"
#include "editing/file_completion.h"
#include "editing/line_editing.h"
#include "editing/editor_message.h"
#include "editing/message_row.h"

class TextEditor final : public FieldEditor {
public:
    // Edits `value` (width + 1 bytes) in place; `cursor` follows every step,
    // `edited` is set by every change and cleared when the field is left.
    // Completions list their names on `messages` (none: not listed).
    // Deleted characters go to `deleted`, which the owner keeps across
    // fields (none: a ring of this editor's own).
    TextEditor(char* value, int width, int column, int row, int16_t& cursor, int16_t& edited,
               MessageRow* messages = nullptr, ByteRing* deleted = nullptr);
    TextEditor(const TextEditor&) = delete;  // the line points into it
    TextEditor& operator=(const TextEditor&) = delete;

    void open(Screen& screen) override;
    KeyUse use(int& key) const override;
    Outcome take(const Action& action) override;
    void draw(Screen& screen) override;
    void close(Screen& screen) override;
    void form_repainted(Screen& screen) override;
    void paste(const std::string& text) override;

    // Completion takes the word after the last blank before the cursor, for
    // a value that goes into the commands as words; else (at first) all of
    // the value before the cursor.
    void complete_words(bool words) { words_ = words; }
    // The value is a default the user has not touched: the first character
    // typed (or pasted) before any other key replaces it.
    void replace_untouched() { replace_ = true; }
    // A paste into the value left `left_out` bytes out: the bell rings and
    // the message row says so, until the next key.
    void paste_cut(int left_out);

private:
    Outcome take_command(int code);
    void clamp_first();
    void take_default_away();
    Outcome leave(int code);
    void complete();
    int insert_text(const std::string& text);
    void end_completion();

    ByteRing overflow_;      // what typing pushed out of the full field, while it is edited
    ByteRing own_deleted_;   // the deletion ring when the owner keeps none
    LineState line_;
    int column_;
    int row_;
    int16_t& cursor_;
    int16_t& edited_;
    int pos_ = 0;
    bool first_ = true;  // no action yet: the stored cursor may lie past the text
    bool replace_ = false;  // ... and the first character typed replaces the value
    int scroll_ = 0;     // the first byte shown of a field the window cuts
    int listing_columns_ = 0;  // the window's width, for a completion's listing

    bool words_ = false;  // completion takes the word after the last blank
    // A completion of several names, which the next CMD_COMPLETE steps
    // through: the names, where the word begins, the name in place (-1:
    // none yet). Any other action ends it.
    Completion completion_;
    bool completing_ = false;
    bool listed_ = false;  // the message is the listing of the names
    int word_start_ = 0;
    int step_ = -1;
    EditorMessage message_;  // the listing, or what did not fit
};
