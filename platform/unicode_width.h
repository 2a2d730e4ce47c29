// How many columns a terminal in a UTF-8 locale draws a character in, by
// the East Asian Width classes of Unicode 14 (as terminals follow them).
#pragma once

#include <cstdint>

// 0 for combining and format characters, 2 for wide and full-width ones,
// 1 for the rest; ambiguous characters count as `ambiguous` (1 on most
// terminals, 2 on one set to draw them wide). Controls count as 0.
int unicode_width(uint32_t code_point, int ambiguous);
