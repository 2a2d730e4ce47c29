// Quoting a text as one word of the shell that reads the command line.
//
// A text made only of letters, digits and - _ . / = : , + @ % stays as it
// is, unless it would still mean more than itself to one of the shells:
// a leading = (zsh: the path of a command), a leading % (bash and zsh: a
// job in command position; fish: a process), NAME=... (an assignment in
// command position), or a reserved word of sh, bash, zsh or fish (if,
// done, function, ...). Any other text, the empty one included, becomes
// one single-quoted word:
// - sh, bash, zsh: each ' is written '\'' and nothing else changes;
// - fish: each \ is written \\ and each ' is written \' (fish reads both
//   escapes inside single quotes).
// A text that begins with ~/ or ~user/ (a user the system knows) keeps
// that prefix outside the quotes, so that the shell still puts the home
// directory there: ~/'my file'.
//
// The text is walked by whole Shift-JIS characters when the shell sees
// them whole: a second byte is never taken on its own (none is a ', and
// inside POSIX single quotes a second byte \ | or ` means nothing). Fish in
// the C locale sees each byte: there a second byte \ is doubled too.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The shells whose command lines the program builds.
enum class ShellKind { sh, bash, zsh, fish };

// Reads "sh", "bash", "zsh" or "fish"; false for anything else.
bool shell_kind_from_name(const char* name, ShellKind& kind);
const char* shell_kind_name(ShellKind kind);

struct QuoteRules {
    ShellKind shell = ShellKind::sh;
    // A lead byte and its second byte are one character to the shell (a
    // multibyte locale, or the line converted on its way out); false: each
    // byte is one (the C locale).
    bool double_byte = true;
    // Whether ~name names a user; nullptr: none does (only ~/ is kept).
    bool (*user_exists)(const std::string& name) = nullptr;
    // Whether a double-byte character reaches the shell as one (converted
    // into the locale's encoding); nullptr: every one does. One that goes
    // out as its two bytes (a code the encoding lacks) is two bytes to
    // fish, whose escapes a second byte \ would otherwise begin.
    bool (*pair_whole)(char lead, char trail) = nullptr;
};

// Whether the text goes out as it is.
bool shell_word_is_safe(const char* text, std::size_t length);
// The length of the text once quoted.
std::size_t shell_quoted_length(const char* text, std::size_t length, const QuoteRules& rules = {});
// Writes the quoted text to dest (room for shell_quoted_length bytes, no
// terminator) and returns the number of bytes written.
std::size_t shell_quote_into(char* dest, const char* text, std::size_t length, const QuoteRules& rules = {});
// The quoted text appended to out.
void shell_quote_append(std::string& out, const char* text, std::size_t length, const QuoteRules& rules = {});

// Splits a value into words as the shell splits a typed line: blanks
// (space, tab, newline) between words, '...', "..." and \ quoting by the
// rules of `rules.shell`; nothing is expanded ($, `, patterns, ~ and the
// operators ; | & < > stay characters of their word). Returns false when a
// quote is not closed or the value ends in a lone backslash.
bool shell_split_words(const char* text, std::size_t length, const QuoteRules& rules,
                       std::vector<std::string>& words);
