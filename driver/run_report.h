// What a form leaves behind besides its command lines: the values of its
// last run as an answers file (--record), and the JSON object (--json).
#pragma once

#include <string>

#include "model/form.h"

// Notes the values of a run that went out, with its command lines.
void note_run_values(const Form& form);
// Notes the values as they are, when the form is left without a run that
// went out (unless one went out before).
void note_leaving_values(const Form& form);
// Writes the record file (when one is named and a run went out) and the
// JSON object (with --json); the status is the program's. A file or
// standard output that cannot take them ends the program (status 1).
void write_run_report(const Form& form, int status);
// The line of the record file for a field: FIELD=VALUE, the value quoted
// for the shell.
std::string record_line(const std::string& field, const std::string& value);
void reset_run_report();
