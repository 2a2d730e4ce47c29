// Reading the words typed after a command into the fields of the form its
// manual page gives.
#pragma once

#include <string>
#include <vector>

#include "manual/page_options.h"

// The values a form starts with, read from the words typed after the
// command (see read_typed_words).
struct OptionFill {
    int count = 0;          // times given (a flag), 0: not given
    std::string value;      // the value given
    std::string spelling;   // the name it was given by ("-C", "--directory")
};

struct FormFill {
    std::vector<OptionFill> options;                // one per option of the page
    std::vector<std::vector<std::string>> arguments;  // one per argument of the page (more may be added)
    std::vector<std::string> other_words;           // words the form has no place for, as typed
    bool end_of_options = false;                    // "--" was typed before the arguments
};

// Places the words typed after the command: -v sets its flag; -C dir,
// -Cdir, --directory=dir and --directory dir set the field; combined short
// flags are split (-xvzf a.tgz sets x, v and z and gives a.tgz to f); "--"
// ends the options; other words go to the argument fields in order. What
// cannot be placed is kept, as typed, in the other words.
FormFill read_typed_words(const PageOptions& page, const std::vector<std::string>& words);

