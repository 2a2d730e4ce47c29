// Building the command lines from the output entries and writing or running
// them.
#pragma once

#include "model/form.h"
#include "platform/streams.h"

constexpr int COMMAND_MAX = 126;
constexpr int COMMAND_BUFFER_SIZE = 256;

// Builds every output entry's command line from the form's values, and
// writes it (to standard output or the output file) or runs it.
void run_commands(const Form& form);
void build_command(const Form& form, char* buffer, const LineNode* first_piece);
// Run mode: takes the buffer the command lines are built in (at start-up,
// so that a run needs no memory of its own) and returns it.
char* allocate_command_buffer();
bool has_text(const char* text);
// The output stream: standard output or the output file.
OutStream& output_stream();
// Opens the output file (when set) at start-up; can't-open ends the program.
void open_output_file();
void reset_commands();
