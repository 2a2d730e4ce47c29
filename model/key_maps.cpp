#include "model/key_maps.h"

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

}  // namespace

KeyMaps::KeyMaps() : default_map{}, prefix_maps{} {
    for (const DefaultKey& d : DEFAULT_KEYS) default_map.keys[d.code] = d.key;
}
