// Signals: SIGINT is ignored (Ctrl-C reaches the editors as a key); SIGTERM
// and SIGHUP end the program through the exit handlers. The handlers only
// note the signal; the key reader and the command runner act on it.
#pragma once

void signals_install();
// Ignore SIGINT (start-up step that keeps Ctrl-C from ending the program).
void signals_ignore_interrupt();
// The terminating signal noted, or 0.
int pending_termination();
// Becomes readable when a terminating signal is noted (-1 when none).
int termination_wakeup_fd();
// When a terminating signal was noted, ends the program (ProgramExit) so
// that the exit handlers run; main then re-raises the signal.
void check_termination();
// Tests: default dispositions again and no signal noted.
void signals_reset();
