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
// Reads a key name in angle brackets at `text` ("<C-Left>", "<A-x>",
// "<S-F3>", "<Esc>": modifiers C- A- M- S-, then a named key or one
// printable character) into `key` as a key code. Returns the position
// after the ">"; a name that is no key is error 115.
const char* read_key_name(const char* text, int& key);
