// Writing a form script for a command from what its manual page says: one
// field per option in the page's order, the positional arguments, and a
// last field for other words; the output line builds the command with
// every field that holds a value. The script is an ordinary one, in the
// program's Shift-JIS, which a person can read and edit.
#pragma once

#include <string>
#include <vector>

#include "manual/page_options.h"
#include "manual/typed_words.h"

// The script, in Shift-JIS. `origin` is said in its first comment lines
// (UTF-8, as the page's texts are). With `fill`, the fields start with its
// values.
std::string write_form_script(const PageOptions& page, const std::vector<std::string>& origin,
                              const FormFill* fill = nullptr);

// The reference an argument field of several words uses in output lines.
extern const char* const WORDS_REFERENCE;
