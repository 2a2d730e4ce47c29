// Keys as the tests write them: a byte as itself, a command key as
// <modifiers-name> (C- ctrl, A- alt, S- shift; ^X for a control byte).
#pragma once

#include <string>

#include "terminal/input_events.h"

inline std::string key_name(int key) {
    if (!is_command_key(key)) return std::string(1, static_cast<char>(key));
    static const char* const NAMES[] = {"Home", "End", "Up", "Down", "Left", "Right", "PgUp", "PgDn", "Ins", "Del"};
    std::string s = "<";
    const int mods = key_mods(key);
    if (mods & MOD_CTRL) s += "C-";
    if (mods & MOD_ALT) s += "A-";
    if (mods & MOD_SHIFT) s += "S-";
    const int base = key_base(key);
    if (base >= KEY_PC_F1 && base <= KEY_PC_F12) {
        s += "F" + std::to_string(base - KEY_PC_F1 + 1);
    } else if (base >= KEY_PC_HOME && base < KEY_PC_F1) {
        s += NAMES[base - KEY_PC_HOME];
    } else if (base < 0x20) {
        s += '^';
        s += static_cast<char>(base + 0x40);
    } else {
        s += static_cast<char>(base);
    }
    return s + ">";
}
