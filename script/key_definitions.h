// Key definitions: k (key maps) and F (function keys, terminal strings).
#pragma once

struct KeyMaps;

// k: defines keys in the form's maps.
const char* read_key_definition(KeyMaps& maps, const char* text, char* scratch);
const char* read_function_key_definition(const char* text, char* scratch);
// Reads a key string at a quote into dest (256 bytes); length gets the byte
// count (NULs allowed). Returns the position after the closing quote, or
// nullptr when the string is not closed.
const char* read_key_string(char* dest, const char* text, int& length);
