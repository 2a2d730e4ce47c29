// The editor of text fields (and of selection fields while typing).
#pragma once

#include <cstdint>

int edit_text(char* value, int width, int column, int row, int16_t& cursor, int16_t& edited);
