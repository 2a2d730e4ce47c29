// The history file: every text field's history in script syntax, written at
// exit to a temporary file that then replaces the history file.
#pragma once

#include <string>

#include "model/form.h"

// Start-up check: ends the program with the can't-open message when the
// history file cannot be opened for writing. The file is not emptied. The
// form's histories are the ones saved at exit.
void open_history_file(const Form& form);
bool history_file_open();
// The exit handler.
void save_histories();
// The history text of the whole field ring, as written to the file.
std::string format_histories(const Form& form);
void reset_history_file();
