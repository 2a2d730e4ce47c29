// The key-definition service: the function-key table that the terminal's
// cursor, editing and function keys type from, in the system's layout
// (386 bytes). There is no such service here: the key reader plays its
// part, and the table is kept where the reader finds it.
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
