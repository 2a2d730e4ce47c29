// Option lines: the text after a line's "-".
#pragma once

void read_option_line(const char* text, char* scratch, int current_field);
// T: sets the terminal type flags and cursor strings; raises 18 when the
// word names no type. Returns the position after the word.
const char* set_terminal_type(const char* text);
