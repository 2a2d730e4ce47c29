// Reading a line typed at a shell prompt the way the shell reads it, with
// nothing expanded: the words of its first simple command, split by the
// quoting rules of the shell, and the rest of the line as it was typed.
//
// The line is taken apart as
//     [front_text][command word] [words ...][tail]
// so that front_text + a rebuilt command + tail is the line again with
// only the command replaced:
// - `front`: leading assignments (NAME=value) and the commands that run
//   another one (sudo, env, nice, nohup, time, command, exec, xargs) with
//   their own options and option arguments; `front_text` is the line up to
//   the command word, blanks included.
// - `command`: the first word after them; `words`: its own words.
// - `tail`: from the end of the command's last word: the blank before a
//   redirection, a pipe, ; & && || a newline or a comment, and everything
//   after it. A redirection in the middle of the command ends it too.
// The same line gives the same split for bash, zsh and fish; only what a
// quoted word stands for differs (fish's single quotes take \\ and \', and
// only bash and zsh read $'...').
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/shell_quote.h"

struct LineWord {
    std::size_t start = 0;  // offset of its first byte in the line
    std::string typed;      // the word exactly as typed
    // What the word stands for once its quotes and escapes are taken away;
    // an expansion ($HOME, $(cmd), a pattern) stays as it was typed.
    std::string value;
    // Nothing in it would be expanded by the shell: no variable or command
    // substitution, pattern, brace, or leading ~ (or zsh's =, fish's %).
    bool literal = true;
};

struct TypedCommand {
    std::vector<LineWord> front;  // assignments and wrappers kept in front
    std::string front_text;       // the line up to the command word
    bool has_command = false;     // false: no command word (front_text and tail hold the line)
    LineWord command;             // the command word
    std::vector<LineWord> words;  // the command's own words, in order
    std::string tail;             // the line after the command's last word
    // False when the line ends inside a quote, a substitution or after a
    // lone backslash: the shell would ask for more.
    bool closed = true;
};

// Reads the line as `shell` would. `double_byte`: a Shift-JIS lead byte and
// the byte after it are one character (as a shell in a multibyte locale
// sees them); false: every byte is a character of its own (the C locale).
TypedCommand read_typed_command(std::string_view line, ShellKind shell, bool double_byte = true);
