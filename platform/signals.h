// Signals: SIGTERM and SIGHUP end the program through the exit handlers, and
// so does SIGINT until start-up ignores it (Ctrl-C then reaches the editors
// as a key); SIGWINCH is noted as
// a resize. The handlers only
// note the signal; the key reader and the command runner act on it.
#pragma once

void signals_install();
// Ignore SIGINT (start-up step that keeps Ctrl-C from ending the program).
void signals_ignore_interrupt();
// The terminating signal noted, or 0.
int pending_termination();
// The wake-up pipe: becomes readable when a signal is noted (-1 when none).
int wakeup_fd();
// Empties the wake-up pipe; returns whether a resize was noted since the
// last call.
bool drain_wakeup();
// Notes a change of the terminal's size; safe in a signal handler. The key
// reader then gives KEY_RESIZE.
void note_resize();
// When a terminating signal was noted, ends the program (ProgramExit) so
// that the exit handlers run; main then re-raises the signal.
void check_termination();
// The program is ending already (its exit handlers run): from here on
// check_termination does nothing, so that no handler is cut short.
void termination_checks_off();
// Tests: default dispositions again and no signal noted.
void signals_reset();
