/*
 * Writes key labels and strings into fixed-size entries of the shared fkey_table, and terminal
 * strings into term_strings. The setters refuse an out-of-range number or index and zero the entry
 * before writing, so nothing of a longer earlier string remains. fkey_read_saved overwrites the
 * saved table with the live one.
 */
#include "text/function_keys.h"

#include <cstring>

#include "platform/state_reset.h"
#include "text/sjis.h"
#include "terminal/terminal_strings.h"

unsigned char fkey_saved_table[FKEY_TABLE_SIZE];

namespace {

constexpr int FKEY_LABEL_SIZE = 5;

// Does no range check: callers must pass a zero-based index below FK_EDIT_COUNT.
unsigned char* edit_entry(int index) { return fkey_table + FKEY_EDIT_BASE + index * FKEY_EDIT_ENTRY; }

}  // namespace

void reset_function_keys() {
    std::memset(fkey_table, 0, sizeof fkey_table);
    std::memset(fkey_saved_table, 0, sizeof fkey_saved_table);
    fkey_clear_named();
    fkey_restore();
}
static const StateReset state_reset{"function keys", ResetStage::text, reset_function_keys};

void fkey_set_edit_key(int index, unsigned char key) {
    if (index < 0 || index >= FK_EDIT_COUNT) return;
    unsigned char* entry = edit_entry(index);
    std::memset(entry, 0, FKEY_EDIT_ENTRY);
    entry[0] = key;
}

int fkey_set(int number, const char* label, const char* string, int length) {
    if (number < 1 || number > FKEY_FUNCTION_COUNT) return -1;
    unsigned char* entry = fkey_table + (number - 1) * FKEY_ENTRY;
    char cut[FKEY_LABEL_SIZE + 1];
    // A double-byte character is never split: "abcd" followed by one gives n = 4, and the fifth
    // label byte stays a space.
    int n = sjis_copy(cut, label, FKEY_LABEL_SIZE);
    std::memset(entry, 0, FKEY_ENTRY);
    entry[0] = FKEY_LABEL_MARK;
    std::memset(entry + 1, ' ', FKEY_LABEL_SIZE);  // padded, no terminator
    std::memcpy(entry + 1, cut, static_cast<std::size_t>(n));
    // The length is explicit, so the string may hold NUL bytes.
    sjis_copy_span(reinterpret_cast<char*>(entry + FKEY_STRING_OFFSET), string, length, FKEY_STRING_MAX);
    return 0;
}

int fkey_set_other(int number, const char* string, int length) {
    if (number >= 1 && number <= FK_EDIT_COUNT) {
        // Numbers count from 1 but entries from 0: number 11 is entry 10.
        unsigned char* entry = edit_entry(number - 1);
        std::memset(entry, 0, FKEY_EDIT_ENTRY);
        sjis_copy_span(reinterpret_cast<char*>(entry), string, length, FKEY_EDIT_STRING_MAX);
        return 0;
    }
    if (number >= 80 && number < 80 + TS_COUNT) {
        char* target = term_strings[number - 80];
        // The extra byte is room for the terminator after a string of TERM_STRING_MAX bytes.
        std::memset(target, 0, TERM_STRING_MAX + 1);
        sjis_copy_span(target, string, length, TERM_STRING_MAX);
        return 0;
    }
    return -1;
}

// There is no system key-definition service here (see
// terminal/key_service.h): the saved table is a snapshot of the program's
// own table.
void fkey_read_saved() { std::memcpy(fkey_saved_table, fkey_table, sizeof fkey_table); }
