// The function-key table: labels and strings of f1-f10 and shift+f1-f10,
// and the strings of the eleven editing keys, in the layout of the system's
// key-definition service (386 bytes).
#pragma once

constexpr int FKEY_TABLE_SIZE = 386;
constexpr int FKEY_ENTRY = 16;        // f1-f10, shift+f1-f10
constexpr int FKEY_EDIT_BASE = 320;   // the editing-key entries
constexpr int FKEY_EDIT_ENTRY = 6;

// Editing-key entries, in table order.
enum {
    FK_ROLL_UP, FK_ROLL_DOWN, FK_INS, FK_DEL, FK_UP, FK_LEFT, FK_RIGHT, FK_DOWN,
    FK_HOME_CLR, FK_HELP, FK_SHIFT_HOME_CLR, FK_EDIT_COUNT,
};

extern unsigned char fkey_table[FKEY_TABLE_SIZE];
extern unsigned char fkey_saved_table[FKEY_TABLE_SIZE];

void reset_function_keys();
void fkey_link_cursor_keys();
// number 1-20; returns -1 outside that range.
int fkey_set(int number, const char* label, const char* string, int length);
// number 1-11: editing keys; 80-87: terminal strings; else -1.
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
