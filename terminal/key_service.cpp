#include "terminal/key_service.h"

unsigned char fkey_table[FKEY_TABLE_SIZE];

namespace {
bool installed = false;
}  // namespace

// Installing only tells the key reader to use the function keys' strings.
void fkey_install() { installed = true; }

void fkey_restore() { installed = false; }

bool fkey_installed() { return installed; }

const char* fkey_entry_string(int entry) {
    if (entry >= 0 && entry < FKEY_FUNCTION_COUNT) {
        const unsigned char* p = fkey_table + entry * FKEY_ENTRY;
        // A labelled entry keeps its string behind the label.
        if (p[0] == FKEY_LABEL_MARK) p += FKEY_STRING_OFFSET;
        return reinterpret_cast<const char*>(p);
    }
    int index = entry - FKEY_FUNCTION_COUNT;
    if (index >= 0 && index < FK_EDIT_COUNT)
        return reinterpret_cast<const char*>(fkey_table + FKEY_EDIT_BASE + index * FKEY_EDIT_ENTRY);
    return "";
}
