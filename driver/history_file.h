// The history file: every text field's history in script syntax, written at
// exit to a temporary file that then replaces the history file.
#pragma once

#include <string>

// Start-up check: ends the program with the can't-open message when the
// history file cannot be opened for writing. The file is not emptied.
void open_history_file();
bool history_file_open();
// The exit handler.
void save_histories();
// The history text of the whole field ring, as written to the file.
std::string format_histories();
void reset_history_file();
