// Command codes, key maps and the translation of keys into commands.
#pragma once

#include <cstdint>

enum {
    CMD_NONE = 0,
    CMD_QUIT = 1,
    CMD_RUN_EXIT = 2,
    CMD_RUN = 3,
    CMD_PREV_FIELD = 4,
    CMD_NEXT_FIELD = 5,
    CMD_NEXT_FIELD_ALT = 6,
    CMD_CHAR_LEFT = 8,
    CMD_CHAR_RIGHT = 9,
    CMD_WORD_LEFT = 10,
    CMD_WORD_RIGHT = 11,
    CMD_DELETE_CHAR = 12,
    CMD_BACKSPACE = 13,
    CMD_CLEAR_FIELD = 14,
    CMD_UNDELETE = 15,
    CMD_HISTORY_BACK = 16,
    CMD_HISTORY_FORWARD = 17,
    CMD_CUT = 18,
    CMD_COPY = 19,
    CMD_PASTE = 20,
    CMD_PASTE_POP = 21,
    CMD_RESET_DEFAULT = 22,
    CMD_SWAP_SAVED = 23,
    CMD_DELETE_TO_END = 24,
    CMD_DELETE_TO_START = 25,
    CMD_TOGGLE_TYPING = 26,
    CMD_START = 27,  // start of the value (no default key)
    CMD_END = 28,   // end of the value (no default key)
    CMD_COMPLETE = 29,  // complete the word before the cursor as a file name (no default key)
    CMD_SLOTS = 30,
};

// The codes that return to the form loop from every editor: codes 1-6
// (quitting, running, moving to another field).
inline bool leaves_field(int code) { return code >= CMD_QUIT && code <= CMD_NEXT_FIELD_ALT; }

struct KeyMap {
    unsigned char prefix;
    unsigned char keys[CMD_SLOTS];
    KeyMap* next;
};

// Still one for the process: built in at start, rebound by the script.
extern KeyMap default_key_map;     // its next heads the extra key maps
extern KeyMap prefix_key_maps;     // its next heads the prefix key maps

void init_key_maps();
// The PC-98 cursor and editing keys type the default map's keys of their
// commands (delete, previous and next field, character steps, clear), as
// the map is at the time of the call.
void fkey_link_cursor_keys();
// The code a map gives a key: the codes added to the original set (27 and
// up, none with a default key) first, so that a script that gives one of
// them a key takes the key over (k 29 I: Tab completes instead of pasting);
// then the lowest of the others. -1 when the map has none.
int find_command(const KeyMap* map, int key);
// Whether some prefix key map has this key as its prefix: the key then
// means nothing alone and is read with the key after it.
bool is_prefix_key(int key);
// The command of a prefix key and the key after it: the first prefix map
// with that prefix (in list order) that binds the second key, else CMD_NONE.
int prefix_command(int prefix, int second);
// The command of a key that is no prefix: Home and End, then the default
// map and the extra maps in list order; CMD_NONE when none binds it.
int key_command(int key);
