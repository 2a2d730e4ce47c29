// The history file: every text field's history in script syntax, written at
// exit to a temporary file that then replaces the history file. Sessions
// sharing the file take turns under a lock, and a session whose file was
// saved by another since it was read adds its own values to what is there.
#pragma once

#include <string>

#include "model/form.h"

// Start-up check: ends the program with the can't-open message when the
// history file cannot be written (or is a directory, a socket, a block
// device). A missing file is made, empty and private; an existing one is
// not emptied. The form's histories are the ones saved at exit. A name
// that refers to a variable unset or empty is no file to write: the
// histories are not saved, and the form says so when it is first shown.
void open_history_file(const Form& form);
// The history file could not be read whole: before the save replaces it,
// the file as it was is kept beside it, as its name followed by ".bad"
// (when no other session has saved it meanwhile).
void keep_unread_history();
// The name the history file is kept under by keep_unread_history, as the
// script named it.
std::string unread_history_name(const Form& form);
bool history_file_open();
// A value a field's history recorded at a run, in the order of the runs.
void history_note_recorded(int field, const char* text, int limit, bool dedup);
// The exit handler.
void save_histories();
// The history text of the whole field ring, as written to the file.
std::string format_histories(const Form& form);
// The history text that the file's text gets when this session's recorded
// values are added to it, field by field, as a run adds them.
std::string merge_histories(const Form& form, const std::string& file_name);
void reset_history_file();
