/*
 * Looks up which command a key stands for. A map holds one key for each command code, so
 * find_command searches it backwards, from key to code, and the other lookups walk the map lists
 * around it. A key for which is_prefix_key is true goes to prefix_command together with the key
 * after it, other keys to key_command.
 */
#include "editing/key_map.h"

#include <cstring>

#include "terminal/keyboard.h"
#include "text/function_keys.h"

namespace {
constexpr int NO_SLOT = 7;  // no command has code 7; its slot never matches
}  // namespace

void fkey_link_cursor_keys(const KeyMaps& maps) {
    const unsigned char* keys = maps.default_map.keys;
    fkey_set_edit_key(FK_DEL, keys[CMD_DELETE_CHAR]);
    fkey_set_edit_key(FK_UP, keys[CMD_PREV_FIELD]);
    fkey_set_edit_key(FK_LEFT, keys[CMD_CHAR_LEFT]);
    fkey_set_edit_key(FK_RIGHT, keys[CMD_CHAR_RIGHT]);
    fkey_set_edit_key(FK_DOWN, keys[CMD_NEXT_FIELD]);
    fkey_set_edit_key(FK_HOME_CLR, keys[CMD_CLEAR_FIELD]);
}

int find_command(const KeyMap* map, int key) {
    for (int c = CMD_START; c < CMD_SLOTS; ++c) {
        if (map->keys[c] != 0 && map->keys[c] == key) return c;  // 0: no key (Ctrl-@ stays code 0)
    }
    for (int c = 0; c < CMD_START; ++c) {
        if (c == NO_SLOT) continue;
        // A slot holding 0 does match key 0 here, unlike in the loop above.
        if (map->keys[c] == key) return c;
    }
    return -1;
}

bool is_prefix_key(const KeyMaps& maps, int key) {
    // The walk starts at next: the list head's own prefix is not looked at.
    for (const KeyMap* map = maps.prefix_maps.next; map; map = map->next)
        if (map->prefix == key) return true;
    return false;
}

int prefix_command(const KeyMaps& maps, int prefix, int second) {
    for (const KeyMap* map = maps.prefix_maps.next; map; map = map->next) {
        if (map->prefix != prefix) continue;
        int code = find_command(map, second);
        // A map that lacks the second key does not end the search, as a later map may have the
        // same prefix.
        if (code >= 0) return code;
    }
    return CMD_NONE;
}

int key_command(const KeyMaps& maps, int key) {
    // Tested before the maps, so no binding can change these two keys.
    if (key == KEY_PC_HOME) return CMD_START;
    if (key == KEY_PC_END) return CMD_END;
    for (const KeyMap* map = &maps.default_map; map; map = map->next) {
        int code = find_command(map, key);
        if (code >= 0) return code;
    }
    return CMD_NONE;
}
