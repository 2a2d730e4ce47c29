// The code that joins Zarvel to an interactive shell: `--init SHELL`
// prints the key binding (a widget that turns the line being typed into a
// form and the built command lines back into the line), `--completion
// SHELL` the completion of the program's own words. SHELL is bash, zsh or
// fish.
#pragma once

// When the first word of the command line is --init or --completion,
// prints the code asked for to standard output and ends the program:
// status 0, or 1 with a message when the shell is missing or unknown or
// standard output cannot be written. Otherwise does nothing.
void shell_setup_words(int argc, char** argv);
