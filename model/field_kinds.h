// What a kind word says, and the members of a Field whose meaning depends
// on its kind, by name. A kind word (Field::flags, FieldEntry::kind) has
// exactly one of the four kind bits; its modifier bits mean different things
// for different kinds, so they are read only through these predicates.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "model/records.h"

// ---- Kind words

inline bool is_text_kind(uint16_t kind) { return (kind & KIND_TEXT) != 0; }
inline bool is_number_kind(uint16_t kind) { return (kind & KIND_NUMBER) != 0; }
inline bool is_select_kind(uint16_t kind) { return (kind & KIND_SELECT) != 0; }
inline bool is_template_kind(uint16_t kind) { return (kind & KIND_TEMPLATE) != 0; }

// A definition line that only adds history strings (h).
inline bool is_history_line(uint16_t kind) { return is_text_kind(kind) && (kind & FLAG_HISTORY_LINE) != 0; }
// A text field that is shown and used in commands but never edited (d).
inline bool is_read_only_line(uint16_t kind) { return is_text_kind(kind) && (kind & FLAG_READ_ONLY) != 0; }
// A selection field the user may switch to free text entry (x).
inline bool is_free_text_kind(uint16_t kind) { return is_select_kind(kind) && (kind & FLAG_FREE_TEXT) != 0; }
// Kinds that take no string lines and no string file: number and template.
inline bool takes_no_strings(uint16_t kind) { return (kind & (KIND_NUMBER | KIND_TEMPLATE)) != 0; }

// ---- Fields

inline bool is_text(const Field* f) { return is_text_kind(f->flags); }
inline bool is_number(const Field* f) { return is_number_kind(f->flags); }
inline bool is_select(const Field* f) { return is_select_kind(f->flags); }
inline bool is_template(const Field* f) { return is_template_kind(f->flags); }

inline bool is_read_only(const Field* f) { return is_read_only_line(f->flags); }
// A text field the user edits, and whose value is recorded in its history.
inline bool is_editable_text(const Field* f) { return is_text(f) && (f->flags & FLAG_READ_ONLY) == 0; }
// A selection field with free text entry (x), and one now in it.
inline bool is_free_text(const Field* f) { return is_free_text_kind(f->flags); }
inline bool is_typing(const Field* f) { return is_select(f) && (f->flags & FLAG_TYPING) != 0; }
inline void set_typing(Field* f, bool on) {
    if (on) {
        f->flags |= FLAG_TYPING;
    } else {
        f->flags &= static_cast<uint16_t>(~FLAG_TYPING);
    }
}
// Edited by the text editor: an editable text field or a selection field
// in free text entry.
inline bool edited_as_text(const Field* f) { return is_editable_text(f) || is_typing(f); }
// Saving and swapping go by text fields of any kind, read-only included.
inline bool text_valued(const Field* f) { return is_text(f) || is_typing(f); }

// Text and selection fields: the input method is on while edited as text.
inline bool wants_input_method(const Field* f) {
    return (is_text(f) || is_select(f)) && (f->flags & FLAG_FEP) != 0;
}
// Template fields: trailing blanks are cut when the value goes into a command.
inline bool trims_blanks(const Field* f) { return is_template(f) && (f->flags & FLAG_TRIM) != 0; }

// ---- Members that depend on the kind (see Field)

// A Field or a const Field; the accessors give a reference of the same
// constness, so they read and assign alike.
template <class F>
concept FieldRecord = std::same_as<std::remove_const_t<F>, Field>;

// Text fields.
template <FieldRecord F> auto& history_count(F* f) { return f->history.count; }
template <FieldRecord F> auto& history_limit(F* f) { return f->history.limit; }
template <FieldRecord F> auto& history_off(F* f) { return f->history.off; }

// Selection fields.
template <FieldRecord F> auto& current_choice(F* f) { return f->choices.current; }
template <FieldRecord F> auto& choice_count(F* f) { return f->choices.count; }
template <FieldRecord F> auto& default_choice(F* f) { return f->choices.initial; }
// The first label; the choices stand along prev from the head: label 1,
// value 1, label 2, value 2, ...
inline StringNode* first_label(const Field* f) { return f->strings->prev; }
// The label of choice i (0-based) from the first label; its value is the
// node before it.
inline StringNode* choice_label(StringNode* first_label, int i) {
    StringNode* label = first_label;
    for (; i > 0; --i) label = label->prev->prev;
    return label;
}

// Template fields: the template (free positions as blanks) and its set.
inline const char* template_text(const Field* f) { return f->strings->next->text; }
inline const char* template_set(const Field* f) { return f->strings->prev->text; }

// Number fields: the bytes the number editor ignores.
inline const char* ignore_set(const Field* f) { return f->strings->next->text; }
