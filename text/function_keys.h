// The function-key table: labels and strings of f1-f10 and shift+f1-f10,
// and the strings of the eleven editing keys, in the layout of the system's
// key-definition service (the table itself, installing it and reading its
// entries: terminal/key_service.h).
#pragma once

#include "terminal/key_service.h"

extern unsigned char fkey_saved_table[FKEY_TABLE_SIZE];

// The most bytes a key types: a function key, an editing key.
constexpr int FKEY_STRING_MAX = 9;
constexpr int FKEY_EDIT_STRING_MAX = 5;

// Empties the table and its saved copy and takes the table out of use.
void reset_function_keys();
// Stores a one-byte string (empty when the key is 0) in editing-key entry
// `index` (FK_...).
void fkey_set_edit_key(int index, unsigned char key);
// number 1-20; returns -1 outside that range.
int fkey_set(int number, const char* label, const char* string, int length);
// number 1-11: editing keys; 80-87: terminal strings; else -1.
int fkey_set_other(int number, const char* string, int length);
void fkey_read_saved();
