// The exit-handler list: at most 32 handlers, run in reverse order of
// registration whatever ends the program.
#pragma once

constexpr int MAX_EXIT_HANDLERS = 32;

// Returns false when the list is full.
bool register_exit_handler(void (*handler)());
// Runs every handler once, last registered first; a handler that itself
// ends the program (ProgramExit) does not keep the others from running.
// Returns the status of such an ending, or -1.
int run_exit_handlers();
void reset_exit_handlers();
