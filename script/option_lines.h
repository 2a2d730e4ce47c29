// Option lines: the text after a line's "-".
#pragma once

#include "script/script_reader.h"

void read_option_line(ScriptReader& reader, const char* text, char* scratch);
// T: sets the terminal type flags and cursor strings; raises 18 when the
// word names no type. Returns the position after the word.
const char* set_terminal_type(Settings& settings, const char* text);
