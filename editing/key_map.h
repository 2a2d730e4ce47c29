// The translation of keys into commands through the form's key maps.
#pragma once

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
// The command of a key that is no prefix: Home and End, then the default
// map and the extra maps in list order; CMD_NONE when none binds it.
int key_command(const KeyMaps& maps, int key);
