#include "editing/key_map.h"

#include <cstring>

#include "terminal/keyboard.h"
#include "text/function_keys.h"
#include "platform/state_reset.h"

KeyMap default_key_map;
KeyMap prefix_key_maps;

namespace {

struct DefaultKey {
    int code;
    unsigned char key;
};

const DefaultKey DEFAULT_KEYS[] = {
    {CMD_QUIT, 0x1B},            // ESC
    {CMD_RUN_EXIT, 0x11},        // Ctrl-Q
    {CMD_RUN, 0x0D},             // Ctrl-M, Return
    {CMD_PREV_FIELD, 0x05},      // Ctrl-E
    {CMD_NEXT_FIELD, 0x18},      // Ctrl-X
    {CMD_CHAR_LEFT, 0x13},       // Ctrl-S
    {CMD_CHAR_RIGHT, 0x04},      // Ctrl-D
    {CMD_WORD_LEFT, 0x01},       // Ctrl-A
    {CMD_WORD_RIGHT, 0x06},      // Ctrl-F
    {CMD_DELETE_CHAR, 0x07},     // Ctrl-G
    {CMD_BACKSPACE, 0x08},       // Ctrl-H
    {CMD_CLEAR_FIELD, 0x03},     // Ctrl-C
    {CMD_UNDELETE, 0x15},        // Ctrl-U
    {CMD_HISTORY_BACK, 0x1A},    // Ctrl-Z
    {CMD_HISTORY_FORWARD, 0x17}, // Ctrl-W
    {CMD_CUT, 0x19},             // Ctrl-Y
    {CMD_COPY, 0x0B},            // Ctrl-K
    {CMD_PASTE, 0x09},           // Ctrl-I, Tab
    {CMD_PASTE_POP, 0x0F},       // Ctrl-O
    {CMD_RESET_DEFAULT, 0x0C},   // Ctrl-L
    {CMD_SWAP_SAVED, 0x02},      // Ctrl-B
    {CMD_TOGGLE_TYPING, 0x16},   // Ctrl-V
};

constexpr int NO_SLOT = 7;  // no command has code 7; its slot never matches
}  // namespace

void init_key_maps() {
    std::memset(&default_key_map, 0, sizeof default_key_map);
    for (const DefaultKey& d : DEFAULT_KEYS) default_key_map.keys[d.code] = d.key;
    std::memset(&prefix_key_maps, 0, sizeof prefix_key_maps);
}
static const StateReset state_reset{"key maps", ResetStage::editing, init_key_maps};

void fkey_link_cursor_keys() {
    const unsigned char* keys = default_key_map.keys;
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
        if (map->keys[c] == key) return c;
    }
    return -1;
}

bool is_prefix_key(int key) {
    for (const KeyMap* map = prefix_key_maps.next; map; map = map->next)
        if (map->prefix == key) return true;
    return false;
}

int prefix_command(int prefix, int second) {
    for (const KeyMap* map = prefix_key_maps.next; map; map = map->next) {
        if (map->prefix != prefix) continue;
        int code = find_command(map, second);
        if (code >= 0) return code;
    }
    return CMD_NONE;
}

int key_command(int key) {
    if (key == KEY_PC_HOME) return CMD_START;
    if (key == KEY_PC_END) return CMD_END;
    for (const KeyMap* map = &default_key_map; map; map = map->next) {
        int code = find_command(map, key);
        if (code >= 0) return code;
    }
    return CMD_NONE;
}
