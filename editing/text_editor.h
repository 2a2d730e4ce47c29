// The editor of text fields (and of selection fields while typing).
#pragma once

#include <cstdint>

#include "editing/event_loop.h"
#include "editing/line_editing.h"

class TextEditor final : public FieldEditor {
public:
    // Edits `value` (width + 1 bytes) in place; `cursor` follows every step,
    // `edited` is set by every change and cleared when the field is left.
    TextEditor(char* value, int width, int column, int row, int16_t& cursor, int16_t& edited);

    void open() override;
    KeyUse use(int& key) const override;
    Outcome take(const Action& action) override;
    void draw() override;
    void form_repainted() override { note_redraw(); }

private:
    Outcome take_command(int code);
    void note_redraw();
    void clamp_first();
    Outcome leave(int code);

    LineState line_;
    int column_;
    int row_;
    int16_t& cursor_;
    int16_t& edited_;
    int pos_ = 0;
    bool first_ = true;  // no action yet: the stored cursor may lie past the text
    int redraw_from_ = 0;  // where the next draw starts writing the text (beyond it: none)
};
