// What a run leaves on the terminal. In run mode with W the commands'
// output stays on the screen until a key is pressed. In write mode with
// standard output on the terminal, the built lines are held until the form
// has given the screen back at the end, so that no repaint erases them.
#pragma once

#include "model/settings.h"
#include "terminal/input_events.h"
#include "terminal/screen.h"

// Holds the built lines when they would go to the terminal (write mode,
// standard output on a terminal, no output file); decided once, when the
// form loop starts.
void hold_lines_on_terminal(const Settings& settings);
// Writes the held lines, all of them in order, once the form is off the
// screen. A failed write ends the program with "can't write", unless
// `ending` (the program is ending already).
void write_held_lines(bool ending);
// After the commands of a run in run mode with W: the wait line under their
// output, then one key, taken whole and given to nobody.
void wait_after_run(const Settings& settings, EventSource& events, Screen& screen);
