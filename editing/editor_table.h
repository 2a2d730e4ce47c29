// Which editor edits a field: one row per field kind.
#pragma once

#include <cstdint>
#include <variant>

#include "editing/field_editors.h"
#include "editing/message_row.h"
#include "editing/text_editor.h"
#include "model/records.h"

// Room for the editor of any kind, made afresh each time a field is entered.
using AnyEditor = std::variant<std::monostate, TextEditor, TemplateEditor, NumberEditor, SelectionEditor,
                               CommandWait>;

// Makes the editor of the field's kind in `slot`; `edited` is the text
// editor's edited flag, `messages` the message row of the text editor and
// `deleted` the deletion ring it undeletes from (kept by the caller across
// fields). Returns nullptr for a field that no editor edits (a read-only
// text field).
FieldEditor* open_editor(AnyEditor& slot, Field* f, int16_t& edited, MessageRow* messages = nullptr,
                         ByteRing* deleted = nullptr);
