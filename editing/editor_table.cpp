/*
 * Picks the editor for a field by walking a table of test and maker pairs: the first row whose
 * test accepts the field builds its editor inside the caller's variant and returns a pointer into
 * it. Building destroys the editor the slot held before, so a pointer from an earlier call must
 * not be used after the next one.
 */
#include "editing/editor_table.h"

#include "editing/field_drawing.h"
#include "model/field_kinds.h"

namespace {

FieldEditor* text_editor(AnyEditor& slot, Field* f, int16_t& edited, MessageRow* messages, ByteRing* deleted) {
    return &slot.emplace<TextEditor>(f->value, f->width, f->column, f->row, f->cursor, edited, messages, deleted);
}

FieldEditor* template_editor(AnyEditor& slot, Field* f, int16_t&, MessageRow* messages, ByteRing*) {
    // The cursor is bound by reference, so the field itself remembers the position after the
    // editor is gone.
    return &slot.emplace<TemplateEditor>(f->value, f->width, f->column, f->row, f->cursor, template_text(f),
                                         template_set(f), f->flags, messages);
}

FieldEditor* number_editor(AnyEditor& slot, Field* f, int16_t&, MessageRow* messages, ByteRing*) {
    return &slot.emplace<NumberEditor>(f->value, f->width, f->column, f->row, f->flags, ignore_set(f), messages);
}

FieldEditor* selection_editor(AnyEditor& slot, Field* f, int16_t&, MessageRow*, ByteRing*) {
    return &slot.emplace<SelectionEditor>(first_label(f), choice_count(f), f->column, f->row, current_choice(f),
                                          highlight_of(f->flags));
}

struct EditorRow {
    bool (*edits)(const Field*);
    FieldEditor* (*make)(AnyEditor&, Field*, int16_t&, MessageRow*, ByteRing*);
};

// In this order: a selection field being typed into is edited as text.
const EditorRow EDITORS[] = {
    {edited_as_text, text_editor},
    {is_template, template_editor},
    {is_number, number_editor},
    {is_select, selection_editor},
};

}  // namespace

FieldEditor* open_editor(AnyEditor& slot, Field* f, int16_t& edited, MessageRow* messages, ByteRing* deleted) {
    for (const EditorRow& row : EDITORS)
        if (row.edits(f)) return row.make(slot, f, edited, messages, deleted);
    // No row matched: the slot still holds what it held before the call.
    return nullptr;
}
