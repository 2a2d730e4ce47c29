// The terminal's mode: saved at start-up, switched to raw (every key arrives
// as its byte, nothing echoed, no signals, no flow control, no CR
// translation), restored at exit and around command runs.
#pragma once

// Saves the mode of standard input (unless saved already) and switches it
// to raw. Returns false when standard input is no terminal (nothing is
// changed then).
bool terminal_save_and_raw();
// Saves the mode (when not saved yet) and turns off only echo and line
// editing, so that the terminal's replies to queries are neither shown nor
// held for a line while start-up goes on; output and signals are as before.
// False when standard input is no terminal.
bool terminal_save_and_quiet();
// Puts back the saved mode (nothing when none was saved). Errors ignored.
void terminal_restore();
// Switches to raw again after terminal_restore.
void terminal_raw_again();
// The terminal's size in rows and columns (of standard error, else standard
// input); false when neither is a terminal that knows its size.
bool terminal_window_size(int& rows, int& columns);
// Tests: forgets the saved mode (nothing is put back).
void terminal_mode_reset();
