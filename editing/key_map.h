// The translation of keys into commands through the form's key maps.
#pragma once

#include <string>

#include "model/key_maps.h"

// The PC-98 cursor and editing keys type the default map's keys of their
// commands (delete, previous and next field, character steps, clear), as
// the map is at the time of the call.
void fkey_link_cursor_keys(const KeyMaps& maps);
// The code a map gives a key: the codes added to the original set (27 and
// up, none with a default key) first, so that a script that gives one of
// them a key takes the key over (k 29 I: Tab completes instead of pasting);
// then the lowest of the others. -1 when the map has none.
int find_command(const KeyMap* map, int key);
// Whether some prefix key map has this key as its prefix: the key then
// means nothing alone and is read with the key after it.
bool is_prefix_key(const KeyMaps& maps, int key);
// The command of a prefix key and the key after it: the first prefix map
// with that prefix (in list order) that binds the second key, else CMD_NONE.
int prefix_command(const KeyMaps& maps, int prefix, int second);
// The command of a key that is no prefix: the default map and the extra
// maps in list order; CMD_NONE when none binds it. A command key: the
// command of command_key_meaning (Home and End), CMD_NONE when it types.
int key_command(const KeyMaps& maps, int key);

// What a command key (a named key, or a key with modifiers) means: a
// command (`code`), or bytes to type as keys (`bytes`: the string of its
// function-key entry), or nothing (CMD_NONE and no bytes).
struct KeyMeaning {
    int code = CMD_NONE;
    std::string bytes;
};
// The key maps first, then a string the script gave the key (F <key>);
// then the table of named keys: Home and End are their
// commands, the cursor and editing keys, Shift+Home, Shift+Tab and (while
// function-key takeover is installed) F1-F10 and Shift+F1-F10 type their
// entries' strings. A key with modifiers that neither binds means what it
// means with shift alone, then what the key alone means; a byte with ctrl
// or shift is the byte (Shift+Enter is Enter), with alt nothing.
KeyMeaning command_key_meaning(const KeyMaps& maps, int key);
