// The small lexical routines shared by every script parser: character
// tests, blanks, numbers, words, escapes and double-byte characters.
#pragma once

#include <string>

#include "text/sjis.h"

// Most texts read from a script line hold at most 255 bytes (a buffer of 256).
constexpr int TEXT_MAX = 255;

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
inline bool is_quote(char c) { return c == '"' || c == '\''; }
inline bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }
// The value of a hexadecimal digit (either case), or -1.
inline int hex_digit_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// The end of a line, or a comment where an item could begin.
inline bool at_rest_end(const char* p) { return *p == '\0' || *p == '#'; }

const char* skip_blanks(const char* p);      // spaces and tabs
const char* skip_separators(const char* p);  // spaces, tabs and commas
void cut_line_end(char* text);               // ends text at its first newline
// Reads decimal digits (the caller checked the first is one) into value;
// above 32767 raises error 61. Returns the position after the digits.
const char* read_number(const char* p, int& value);
// Reads a file-name word up to a blank or the end into dest (256 bytes),
// with references between two parameter marks `mark` resolved; 255 bytes
// or more: error 64. `unset`, when given, gets the first reference (marks
// and name, as written) to a variable that is unset or empty; else "".
const char* read_word(const char* p, char* dest, char mark, std::string* unset = nullptr);
// At the text just after a parameter mark: reads a variable name up to the
// next mark (errors 63, 64) and yields its value or nullptr when unset.
// Returns the position after the closing mark.
const char* read_env_reference(const char* p, const char*& value, char mark);

// Escapes of output lines and key strings, at the first digit. Up to three
// octal digits: a value above 255 raises error 102 showing the digits.
const char* read_octal_escape(const char* p, int& value);
// Up to two hexadecimal digits (the caller saw that the first is one).
const char* read_hex_escape(const char* p, int& value);

// At a Shift-JIS lead byte: with a valid second byte the character is handed
// whole to put(lead, second); a lead byte without one is dropped, and the
// byte after it is read on its own. Returns the position after what was
// taken.
template <class Put>
const char* take_double_byte(const char* p, Put&& put) {
    if (!is_trail(p[1])) return p + 1;
    put(p[0], p[1]);
    return p + 2;
}
