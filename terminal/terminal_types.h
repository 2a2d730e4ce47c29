// The terminal types a script names (option T): each sets the cursor
// strings of its consoles.
#pragma once

#include <cstdint>

enum : uint16_t {  // terminal type flags
    TERM_PC98 = 1,
    TERM_J3 = 2,
    TERM_FMOA = 4,
};
