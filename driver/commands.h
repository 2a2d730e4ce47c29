// Building the command lines from the output entries and writing or running
// them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/built_line.h"
#include "model/form.h"
#include "platform/streams.h"

// Builds every command line of the run whole from the form's values, and
// only then writes them (to standard output or the output file) or runs
// them. Returns false, with nothing written or run, when a line cannot be
// built (the bounded heap has no room for it) or, in run mode, is longer
// than the system lets a command be; command_refusal() then says which line
// and why. Ends the program when the shell cannot be started or the output
// cannot be written.
bool run_commands(const Form& form);
// Why the last run was refused, e.g. "command line 2 is too long: 200000
// bytes" (in the message language); empty after a run that went out.
const char* command_refusal();
// The command lines of the last run that went out, as written or run (in
// write mode an entry without a line end joined to the next).
const std::vector<std::string>& last_sent_lines();
// The length of the command the pieces make now, values quoted where the
// pieces ask for it.
std::size_t command_length(const Form& form, const LineNode* first_piece);
// Writes that command into buffer (command_length + 1 bytes) and terminates it.
void build_command(const Form& form, char* buffer, const LineNode* first_piece);
// The lines the next run would send, built as the run builds them from the
// values as they are now: in write mode the lines written (an entry without
// a line end goes on with the next), in run mode one per command. A line the
// run would refuse holds the reason instead.
std::vector<BuiltLine> next_run_lines(const Form& form);
bool has_text(const char* text);
// Whether the commands take a field's value as words for the shell to
// split: an output line refers to it and no reference quotes it.
bool value_goes_in_as_words(const Form& form, int field);
// The output stream: standard output or the output file.
OutStream& output_stream();
// Opens the output file (when set) at start-up; can't-open ends the program.
void open_output_file(const Settings& settings);
void reset_commands();
