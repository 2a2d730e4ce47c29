// Reading the words typed after a command into the fields of the form its
// manual page gives.
#pragma once

#include <string>
#include <vector>

#include "manual/page_options.h"

// A word of the typed line: as typed (shell text: quotes, $VAR, globs), as
// the shell gives it to the program once its quotes are gone, and whether
// that is all the shell does with it (nothing in it is expanded). Texts in
// the program's Shift-JIS.
struct TypedWord {
    std::string typed;
    std::string value;
    bool literal = true;
};

// The values a form starts with (see read_typed_words); every text is shell
// text as typed, in Shift-JIS.
struct OptionFill {
    int count = 0;          // times given (a flag), 0: not given
    std::string value;      // the value given
    std::string spelling;   // the name it was given by ("-C", "--directory")
};

struct ArgumentFill {
    std::vector<std::string> words;  // as typed
    bool expands = false;            // a word the shell expands: the field goes in as it is typed
};

struct FormFill {
    std::string command;              // the command word as typed ("" : the page's name)
    std::vector<OptionFill> options;  // one per option of the page
    std::vector<ArgumentFill> arguments;  // one per argument of the page (one more when the page has none)
    ArgumentFill other_words;         // words the form has no place for, as typed
    bool end_of_options = false;      // "--" was typed before the arguments
};

// Places the words typed after the command: -v sets its flag; -C dir,
// -Cdir, --directory=dir and --directory dir set the field; combined short
// flags are split (-xvzf a.tgz sets x, v and z and gives a.tgz to f); "--"
// ends the options; other words go to the argument fields in order. What
// cannot be placed (an unknown option, a value a choice lacks, a joined
// value the shell would expand) is kept, as typed, in the other words.
FormFill read_typed_words(const PageOptions& page, const std::vector<TypedWord>& words);
// The same for words given as the program gets them (each quoted as the
// shell needs to give it back).
std::vector<TypedWord> words_as_typed(const std::vector<std::string>& values);
