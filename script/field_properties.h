// Property lines: the field mark, the field number, a colon and a keyword
// with its arguments, e.g. ">1:name archive" or ">2:range 1 99 'a count'".
// They give a field its name and its checks.
#pragma once

#include "model/form.h"

// Whether the line (from its field mark) is a property line: digits right
// after the mark, then a colon.
bool is_property_line(const Settings& settings, const char* line);
// Reads a property line into the form's properties; errors end the program.
void parse_property_line(Form& form, const char* line);
// Whether a word can be a field name: letters, digits, '_' and '-', not
// digits only (those name a field by its number).
bool is_field_name(const char* begin, const char* end);
