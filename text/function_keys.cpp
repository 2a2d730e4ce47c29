#include "text/function_keys.h"

#include <cstring>

#include "editing/key_map.h"
#include "platform/state_reset.h"
#include "text/sjis.h"
#include "text/terminal_strings.h"

unsigned char fkey_table[FKEY_TABLE_SIZE];
unsigned char fkey_saved_table[FKEY_TABLE_SIZE];

namespace {

constexpr unsigned char FKEY_LABEL_MARK = 0xFE;
constexpr int FKEY_LABEL_SIZE = 5;
constexpr int FKEY_STRING_OFFSET = 6;
constexpr int FKEY_STRING_MAX = 9;
constexpr int FKEY_EDIT_STRING_MAX = 5;
constexpr int FKEY_FUNCTION_COUNT = 20;

bool installed = false;

unsigned char* edit_entry(int index) { return fkey_table + FKEY_EDIT_BASE + index * FKEY_EDIT_ENTRY; }

// Stores a one-byte string (empty when the key is 0).
void set_one_byte(int index, unsigned char key) {
    unsigned char* entry = edit_entry(index);
    std::memset(entry, 0, FKEY_EDIT_ENTRY);
    entry[0] = key;
}

}  // namespace

void reset_function_keys() {
    std::memset(fkey_table, 0, sizeof fkey_table);
    std::memset(fkey_saved_table, 0, sizeof fkey_saved_table);
    installed = false;
}
static const StateReset state_reset{"function keys", ResetStage::text, reset_function_keys};

void fkey_link_cursor_keys() {
    const unsigned char* keys = default_key_map.keys;
    set_one_byte(FK_DEL, keys[CMD_DELETE_CHAR]);
    set_one_byte(FK_UP, keys[CMD_PREV_FIELD]);
    set_one_byte(FK_LEFT, keys[CMD_CHAR_LEFT]);
    set_one_byte(FK_RIGHT, keys[CMD_CHAR_RIGHT]);
    set_one_byte(FK_DOWN, keys[CMD_NEXT_FIELD]);
    set_one_byte(FK_HOME_CLR, keys[CMD_CLEAR_FIELD]);
}

int fkey_set(int number, const char* label, const char* string, int length) {
    if (number < 1 || number > FKEY_FUNCTION_COUNT) return -1;
    unsigned char* entry = fkey_table + (number - 1) * FKEY_ENTRY;
    char cut[FKEY_LABEL_SIZE + 1];
    int n = sjis_copy(cut, label, FKEY_LABEL_SIZE);
    std::memset(entry, 0, FKEY_ENTRY);
    entry[0] = FKEY_LABEL_MARK;
    std::memset(entry + 1, ' ', FKEY_LABEL_SIZE);  // padded, no terminator
    std::memcpy(entry + 1, cut, static_cast<std::size_t>(n));
    sjis_copy_span(reinterpret_cast<char*>(entry + FKEY_STRING_OFFSET), string, length, FKEY_STRING_MAX);
    return 0;
}

int fkey_set_other(int number, const char* string, int length) {
    if (number >= 1 && number <= FK_EDIT_COUNT) {
        unsigned char* entry = edit_entry(number - 1);
        std::memset(entry, 0, FKEY_EDIT_ENTRY);
        sjis_copy_span(reinterpret_cast<char*>(entry), string, length, FKEY_EDIT_STRING_MAX);
        return 0;
    }
    if (number >= 80 && number < 80 + TS_COUNT) {
        char* target = term_strings[number - 80];
        std::memset(target, 0, TERM_STRING_MAX + 1);
        sjis_copy_span(target, string, length, TERM_STRING_MAX);
        return 0;
    }
    return -1;
}

// There is no system key-definition service here: the key reader plays its
// part. The saved table is a snapshot of the program's own table, and
// installing only tells the key reader to use the function keys' strings.
void fkey_read_saved() { std::memcpy(fkey_saved_table, fkey_table, sizeof fkey_table); }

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
    if (index >= 0 && index < FK_EDIT_COUNT) return reinterpret_cast<const char*>(edit_entry(index));
    return "";
}
