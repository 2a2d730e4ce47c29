// Building the command lines from the output entries and writing or running
// them.
#pragma once

#include "model/records.h"
#include "platform/streams.h"

constexpr int COMMAND_MAX = 126;

void run_commands();
void build_command(char* buffer, LineNode* first_piece);
bool has_text(const char* text);
// The output stream: standard output or the output file.
OutStream& output_stream();
// Opens the output file (when set) at start-up; can't-open ends the program.
void open_output_file();
void reset_commands();
