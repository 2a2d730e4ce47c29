// Building the command lines from the output entries and writing or running
// them.
#pragma once

#include <string>
#include <vector>

#include "model/form.h"
#include "platform/streams.h"

constexpr int COMMAND_MAX = 126;
constexpr int COMMAND_BUFFER_SIZE = 256;

// Builds every output entry's command line from the form's values, and
// writes it (to standard output or the output file) or runs it.
void run_commands(const Form& form);
// The command line the pieces make from the values as they are now, as a
// run builds it (in run mode cut where the command buffer ends).
std::string command_text(const Form& form, const LineNode* first_piece);
// Run mode: the command into buffer; write mode: straight to the output
// stream.
void build_command(const Form& form, char* buffer, const LineNode* first_piece);
// One line the next run would send: its text, or, when the run would refuse
// it, why (`refused`).
struct BuiltLine {
    std::string text;
    bool refused;
};
// The lines the next run would send from the values as they are now: in
// write mode the lines written (an entry without a line end goes on with
// the next), in run mode one per command.
std::vector<BuiltLine> next_run_lines(const Form& form);
// Run mode: takes the buffer the command lines are built in (at start-up,
// so that a run needs no memory of its own) and returns it.
char* allocate_command_buffer();
bool has_text(const char* text);
// The output stream: standard output or the output file.
OutStream& output_stream();
// Opens the output file (when set) at start-up; can't-open ends the program.
void open_output_file();
void reset_commands();
