// Quoting a text as one word of the POSIX shell. A text made only of
// letters, digits and - _ . / = : , + @ % stays as it is; any other text,
// the empty one included, becomes one single-quoted word in which each ' is
// written '\''. The text is walked by whole Shift-JIS characters: a second
// byte is never taken on its own (none of them is a ', and inside single
// quotes a second byte that is \ | or ` means nothing to the shell).
#pragma once

#include <cstddef>
#include <string>

// Whether the text goes out without quotes.
bool shell_word_is_safe(const char* text, std::size_t length);
// The length of the text once quoted.
std::size_t shell_quoted_length(const char* text, std::size_t length);
// Writes the quoted text to dest (room for shell_quoted_length bytes, no
// terminator) and returns the number of bytes written.
std::size_t shell_quote_into(char* dest, const char* text, std::size_t length);
// The quoted text appended to out.
void shell_quote_append(std::string& out, const char* text, std::size_t length);
