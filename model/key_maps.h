// Command codes and the key maps that give keys their commands: the
// records the script's key definitions fill and the editing lookups read.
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
    CMD_PAGE_UP = 30,    // a window's height of the form back (PgUp)
    CMD_PAGE_DOWN = 31,  // a window's height on (PgDn)
    CMD_SLOTS = 32,
};

// The codes that return to the form loop from every editor: codes 1-6
// (quitting, running, moving to another field) and the page moves.
inline bool leaves_field(int code) {
    return (code >= CMD_QUIT && code <= CMD_NEXT_FIELD_ALT) || code == CMD_PAGE_UP || code == CMD_PAGE_DOWN;
}

// A key map: slot c holds the key that invokes command c, as a key code (a
// byte, or a named key or a key with modifiers); 0 means no key.
struct KeyMap {
    int prefix;
    int keys[CMD_SLOTS];
    KeyMap* next;
};

// The form's key maps: the default map, built in and rebound by the
// script, and the heads of the lists of extra and prefix maps.
struct KeyMaps {
    KeyMap default_map;  // its next heads the extra key maps
    KeyMap prefix_maps;  // its next heads the prefix key maps

    // The built-in keys, no extra or prefix map.
    KeyMaps();
};
