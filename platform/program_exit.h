// Ending the program with a status: the exception main catches before it
// runs the exit handlers. Every layer may end the program this way.
#pragma once

// Thrown to end the program with a status; caught only in main (and tests).
struct ProgramExit {
    int status;
};

// Ends the program with a status without touching the error record.
[[noreturn]] inline void exit_program(int status) { throw ProgramExit{status}; }
