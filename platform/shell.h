// Running a command through the command interpreter, <shell> -c.
#pragma once

#include <cstddef>

// How a command's run ended.
struct ShellResult {
    enum Kind {
        EXITED,       // the shell ended by itself; number is its exit status
        SIGNALED,     // the shell was ended by a signal; number is the signal
        NOT_STARTED,  // the shell could not be started (fork or exec failed); number is the errno value
    };
    Kind kind;
    int number;
};

// Runs the command with the shell and waits for it. The child gets the
// default disposition of SIGINT so that Ctrl-C stops it and not the form.
ShellResult run_shell_command(const char* command);

// The longest command, in bytes as the shell is given it, that the system
// lets a program be started with: what the argument space (ARG_MAX) leaves
// beside the environment and the shell's other words, and on Linux also
// the limit on a single argument (32 pages).
std::size_t shell_command_limit();

// The shell that runs the commands: /bin/sh. Tests point it at a missing
// program to see a start that fails; reset_shell puts /bin/sh back.
const char* shell_path();
void set_shell_path(const char* path);
void reset_shell();
// The commands' standard error from now on: descriptor fd (the terminal,
// when the program's own goes to a file), or -1 for the program's.
void set_command_error_descriptor(int fd);
