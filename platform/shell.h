// Running a command through the command interpreter, /bin/sh -c.
#pragma once

// Runs the command and waits for it. Returns 0 when the shell started and
// ended with status 0, non-zero otherwise. The child gets the default
// disposition of SIGINT so that Ctrl-C stops it and not the form.
int run_shell_command(const char* command);
