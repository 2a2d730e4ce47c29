// The small lexical routines shared by every script parser.
#pragma once

const char* skip_blanks(const char* p);      // spaces and tabs
const char* skip_separators(const char* p);  // spaces, tabs and commas
void cut_line_end(char* text);               // ends text at its first newline
// Reads decimal digits (the caller checked the first is one) into value;
// above 32767 raises error 61. Returns the position after the digits.
const char* read_number(const char* p, int& value);
// Reads a file-name word up to a blank or the end into dest (256 bytes),
// with parameter-mark references resolved; 255 bytes or more: error 64.
const char* read_word(const char* p, char* dest);
// At the text just after a parameter mark: reads a variable name up to the
// next mark (errors 63, 64) and yields its value or nullptr when unset.
// Returns the position after the closing mark.
const char* read_env_reference(const char* p, const char*& value);
