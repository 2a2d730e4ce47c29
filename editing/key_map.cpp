#include "editing/key_map.h"

#include <cstring>

#include "terminal/input_events.h"
#include "terminal/key_service.h"

namespace {

constexpr int NO_SLOT = 7;  // no command has code 7; its slot never matches

// What a named key does when no key map binds it: a command of its own, or
// the string of a function-key table entry (function keys: only while the
// table is installed).
struct NamedKey {
    int key;    // key_code
    int code;   // CMD_..., or CMD_NONE for an entry
    int entry;  // fkey_entry_string's entry number, or -1
};

constexpr int EDIT = FKEY_FUNCTION_COUNT;  // entry number of the first editing key
constexpr int SHIFT_F1 = 10;

const NamedKey NAMED_KEYS[] = {
    {KEY_PC_HOME, CMD_START, -1},
    {KEY_PC_END, CMD_END, -1},
    // The page moves, unless the table gives the roll keys a string.
    {KEY_PC_PAGE_UP, CMD_PAGE_UP, EDIT + FK_ROLL_UP},
    {KEY_PC_PAGE_DOWN, CMD_PAGE_DOWN, EDIT + FK_ROLL_DOWN},
    {KEY_PC_INSERT, CMD_NONE, EDIT + FK_INS},
    {KEY_PC_DELETE, CMD_NONE, EDIT + FK_DEL},
    {KEY_PC_UP, CMD_NONE, EDIT + FK_UP},
    {KEY_PC_LEFT, CMD_NONE, EDIT + FK_LEFT},
    {KEY_PC_RIGHT, CMD_NONE, EDIT + FK_RIGHT},
    {KEY_PC_DOWN, CMD_NONE, EDIT + FK_DOWN},
    // Shift+Home clears, one key away from Home; Shift+Tab goes to the
    // previous field, as cursor up does.
    {key_code(KEY_PC_HOME, MOD_SHIFT), CMD_NONE, EDIT + FK_HOME_CLR},
    {key_code(0x09, MOD_SHIFT), CMD_NONE, EDIT + FK_UP},
    {KEY_PC_F1 + 0, CMD_NONE, 0}, {KEY_PC_F1 + 1, CMD_NONE, 1}, {KEY_PC_F1 + 2, CMD_NONE, 2},
    {KEY_PC_F1 + 3, CMD_NONE, 3}, {KEY_PC_F1 + 4, CMD_NONE, 4}, {KEY_PC_F1 + 5, CMD_NONE, 5},
    {KEY_PC_F1 + 6, CMD_NONE, 6}, {KEY_PC_F1 + 7, CMD_NONE, 7}, {KEY_PC_F1 + 8, CMD_NONE, 8},
    {KEY_PC_F1 + 9, CMD_NONE, 9},
    {key_code(KEY_PC_F1 + 0, MOD_SHIFT), CMD_NONE, SHIFT_F1 + 0},
    {key_code(KEY_PC_F1 + 1, MOD_SHIFT), CMD_NONE, SHIFT_F1 + 1},
    {key_code(KEY_PC_F1 + 2, MOD_SHIFT), CMD_NONE, SHIFT_F1 + 2},
    {key_code(KEY_PC_F1 + 3, MOD_SHIFT), CMD_NONE, SHIFT_F1 + 3},
    {key_code(KEY_PC_F1 + 4, MOD_SHIFT), CMD_NONE, SHIFT_F1 + 4},
    {key_code(KEY_PC_F1 + 5, MOD_SHIFT), CMD_NONE, SHIFT_F1 + 5},
    {key_code(KEY_PC_F1 + 6, MOD_SHIFT), CMD_NONE, SHIFT_F1 + 6},
    {key_code(KEY_PC_F1 + 7, MOD_SHIFT), CMD_NONE, SHIFT_F1 + 7},
    {key_code(KEY_PC_F1 + 8, MOD_SHIFT), CMD_NONE, SHIFT_F1 + 8},
    {key_code(KEY_PC_F1 + 9, MOD_SHIFT), CMD_NONE, SHIFT_F1 + 9},
};

const NamedKey* named_key(int key) {
    for (const NamedKey& n : NAMED_KEYS)
        if (n.key == key) return &n;
    return nullptr;
}

KeyMeaning meaning_of(const NamedKey& n) {
    KeyMeaning m;
    m.code = n.code;
    if (n.entry >= 0 && (n.entry >= FKEY_FUNCTION_COUNT || fkey_installed())) m.bytes = fkey_entry_string(n.entry);
    return m;
}

}  // namespace

void fkey_link_cursor_keys(const KeyMaps& maps) {
    const int* keys = maps.default_map.keys;
    // A key that is no byte types nothing here.
    auto byte = [](int key) { return static_cast<unsigned char>(is_command_key(key) ? 0 : key); };
    fkey_set_edit_key(FK_DEL, byte(keys[CMD_DELETE_CHAR]));
    fkey_set_edit_key(FK_UP, byte(keys[CMD_PREV_FIELD]));
    fkey_set_edit_key(FK_LEFT, byte(keys[CMD_CHAR_LEFT]));
    fkey_set_edit_key(FK_RIGHT, byte(keys[CMD_CHAR_RIGHT]));
    fkey_set_edit_key(FK_DOWN, byte(keys[CMD_NEXT_FIELD]));
    fkey_set_edit_key(FK_HOME_CLR, byte(keys[CMD_CLEAR_FIELD]));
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
    if (is_command_key(key)) return command_key_meaning(maps, key).code;
    for (const KeyMap* map = &maps.default_map; map; map = map->next) {
        int code = find_command(map, key);
        if (code >= 0) return code;
    }
    return CMD_NONE;
}

KeyMeaning command_key_meaning(const KeyMaps& maps, int key) {
    for (const KeyMap* map = &maps.default_map; map; map = map->next) {
        int code = find_command(map, key);
        if (code > 0) return {code, std::string()};
    }
    if (const std::string* bytes = fkey_named_string(key)) return {CMD_NONE, *bytes};
    const int base = key_base(key);
    const int mods = key_mods(key);
    for (int k : {key, key_code(base, mods & MOD_SHIFT), base}) {
        if (const NamedKey* n = named_key(k)) return meaning_of(*n);
    }
    if (base < 0x100 && (mods & MOD_ALT) == 0) return {CMD_NONE, std::string(1, static_cast<char>(base))};
    return {};
}
