// Values given ahead of the form: the answers file (--answers) and the
// --set words. Each becomes a field's starting value by the rules of its
// kind; one that a field cannot hold ends the program (status 1) naming
// the file and line, or the option, and the field.
#pragma once

#include <string>

#include "model/form.h"

// Applies the answers file, then the --set words in order (so --set wins).
void apply_given_values(Form& form);

// One line of an answers file: FIELD=VALUE, VALUE one word as the POSIX
// shell reads it (quotes and backslashes, no expansion: a $ or ` outside
// single quotes is refused); blanks and a # comment may follow. `empty` is
// set for a blank or comment line. Returns false when the line is malformed.
bool parse_answer_line(const std::string& line, std::string& field, std::string& value, bool& empty);

// The field a name or number names; 0 when none.
int given_field_number(const Form& form, const std::string& word);
