// zarvel --new COMMAND [-o FILE] [--force] [--from-help]: writes a form
// script for a command from its manual page (or, when asked, from what its
// --help prints), says on standard error what it found, and ends.
#pragma once

#include <string>
#include <vector>

#include "manual/typed_words.h"

// Does it and ends the program when the command line begins with --new;
// returns otherwise.
void new_form_words(int argc, char** argv);

// The script of the form for `command` (its name, in Shift-JIS) made from
// its manual page, with its fields filled from the words typed after it
// and `typed` (the command word as typed) at the head of its output line;
// "" when the command has no page or the page names no option.
std::string form_from_manual(const std::string& command, const std::string& typed, const std::vector<TypedWord>& words);
