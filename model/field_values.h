// The rules of each field kind for what a value may be: what the editors
// let a key put in, what a value given ahead (a set value, an answers file)
// must be, and what a field gives the command lines. One rule per kind,
// used by every caller.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/records.h"

// Whether a value can be given to a field, and why not.
enum class ValueFit {
    FITS,
    TOO_WIDE,         // more bytes than the field's width
    NOT_A_NUMBER,     // a number field: not a sign, digits and at most one point
    NO_SUCH_CHOICE,   // a selection: no label and no value is the text
    NOT_IN_TEMPLATE,  // a template: a fixed position differs, or a free one holds a byte outside its set
};

// Number fields: the bytes of a number (digits, the point, the signs).
bool is_number_byte(int key);
// A number text: an optional sign, digits, at most one point.
bool is_number_text(std::string_view text);

// Template fields: the byte a key gives in a free position (a letter folded
// by FLAG_UPPER or FLAG_LOWER), and whether the set takes it.
int template_fold(uint16_t flags, int key);
bool template_takes(const char* set, uint16_t flags, int& key);

// Selection fields: the label node of choice i (from 0), its label (also
// without the blanks that pad it for the screen) and value ("" when i is
// none of the choices), and the choice whose label (as it is, else without
// its trailing blanks), else whose value, is `text` (-1: none).
StringNode* choice_at(const Field* f, int i);
const char* choice_label_of(const Field* f, int i);
const char* choice_value_of(const Field* f, int i);
std::string_view trimmed_label(const Field* f, int i);
int find_choice(const Field* f, std::string_view text);

// The text a field gives a command line now: a selection's current value
// (or the typed text), a trimming template's value without trailing blanks,
// any other field's value.
std::string_view field_text(const Field* f);

// Whether `text` can be the field's value.
ValueFit value_fits(const Field* f, std::string_view text);
// Makes `text` the field's starting value, as its default would be: the
// default (text, number, template) or the default choice. Returns why not,
// with the field unchanged.
ValueFit set_starting_value(Field* f, std::string_view text);
