// Program start-up, in its order, and the whole run.
#pragma once

#include "terminal/input_events.h"

// Runs the program with its command line and returns the exit status; every
// ending passes through the exit handlers.
int zarvel_main(int argc, char** argv);
// The same with the form's keys taken from `events` instead of the terminal.
int zarvel_main(int argc, char** argv, EventSource& events);

// Resets every module's global state, so that tests start afresh: runs the
// resets the modules registered (platform/state_reset.h).
void reset_global_state();

