// Format lines (screen text and field places) and output lines (command
// templates made of pieces).
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/form.h"

void reset_blocks();

// Builds the screen text of one format line into scratch (256 bytes) and
// records the places of its fields in the position tree.
void read_format_line(Form& form, char* scratch, const char* line, int row);
// Appends one output entry with its pieces.
void read_output_line(Form& form, char* scratch, const char* line);

// The program arguments: the words after the script argument.
void set_program_arguments(int count, char** words);
// The arguments are the words of a line typed at the prompt, shell text as
// typed: a reference puts them in as they are, quoting or not.
void set_arguments_typed(bool typed);
// Whether the text is, byte for byte, one of those typed words.
bool is_typed_word(const char* text, std::size_t length);
int program_argument_count();
const char* program_argument(int n);  // 1-based; nullptr when absent
