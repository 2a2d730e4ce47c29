// Program start-up, in its order, and the whole run.
#pragma once

// Runs the program with its command line and returns the exit status; every
// ending passes through the exit handlers.
int zarvel_main(int argc, char** argv);

// Resets every module's global state, so that tests start afresh: runs the
// resets the modules registered (platform/state_reset.h).
void reset_global_state();

// Set when every field is a read-only text field.
extern bool all_read_only_flag;
