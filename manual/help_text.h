// The text a command prints for --help, read into the same tree a manual
// page gives: its "Usage:" lines as the SYNOPSIS, its option lines (an
// indented line beginning with a dash, the description after a run of
// blanks or on the lines below) as the items of an OPTIONS section.
#pragma once

#include <string_view>

#include "manual/roff_tree.h"

RoffDocument help_text_tree(std::string_view text, const std::string& command);
