// The key-definition service: the function-key table that the terminal's
// cursor, editing and function keys type from, in the system's layout
// (386 bytes): labels and strings of f1-f10 and shift+f1-f10, and the
// strings of the eleven editing keys; its setters, and the strings of keys
// the script names. There is no such service here: the key maps read the
// table (editing/key_map.h), and installing it only lets the function keys
// type their strings.
#pragma once

#include <string>

constexpr int FKEY_TABLE_SIZE = 386;
constexpr int FKEY_ENTRY = 16;        // f1-f10, shift+f1-f10
constexpr int FKEY_EDIT_BASE = 320;   // the editing-key entries
constexpr int FKEY_EDIT_ENTRY = 6;
constexpr int FKEY_FUNCTION_COUNT = 20;
constexpr unsigned char FKEY_LABEL_MARK = 0xFE;
constexpr int FKEY_STRING_OFFSET = 6;

// Editing-key entries, in table order.
enum {
    FK_ROLL_UP, FK_ROLL_DOWN, FK_INS, FK_DEL, FK_UP, FK_LEFT, FK_RIGHT, FK_DOWN,
    FK_HOME_CLR, FK_HELP, FK_SHIFT_HOME_CLR, FK_EDIT_COUNT,
};

extern unsigned char fkey_table[FKEY_TABLE_SIZE];
extern unsigned char fkey_saved_table[FKEY_TABLE_SIZE];

// The most bytes a key types: a function key, an editing key.
constexpr int FKEY_STRING_MAX = 9;
constexpr int FKEY_EDIT_STRING_MAX = 5;

// Empties the table, its saved copy and the named keys' strings, and takes
// the table out of use.
void reset_function_keys();
// Stores a one-byte string (empty when the key is 0) in editing-key entry
// `index` (FK_...).
void fkey_set_edit_key(int index, unsigned char key);
// number 1-20: the label, cut to 5 bytes and padded with blanks, and the
// string, cut to FKEY_STRING_MAX bytes (never within a double-byte
// character); returns -1 outside that range.
int fkey_set(int number, const char* label, const char* string, int length);
// number 1-11: editing keys (FKEY_EDIT_STRING_MAX bytes); 80-87: terminal
// strings (TERM_STRING_MAX bytes); else -1.
int fkey_set_other(int number, const char* string, int length);
void fkey_read_saved();

void fkey_install();
void fkey_restore();
// Whether the table is installed (the key reader then uses the function
// keys' strings).
bool fkey_installed();
// The string an entry types: entry 0-19 the function keys, 20-30 the
// editing keys (20 + FK_...). Ends at the first NUL.
const char* fkey_entry_string(int entry);

// Strings that keys named in the script type (F <key> 'string'): any key
// with a sequence of its own, besides the table's entries. A key set again
// types its new string.
void fkey_set_named(int key, const char* string, int length);
// The string a named key types (up to its first NUL), or nullptr when the
// script gave it none.
const std::string* fkey_named_string(int key);
void fkey_clear_named();
