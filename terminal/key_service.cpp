/*
 * Keeps the text that keys type in one flat byte table: function-key entries come first,
 * editing-key entries start at FKEY_EDIT_BASE. The setters clear an entry and then write it, and
 * fkey_entry_string hands out pointers into that same table. Strings for other key codes live in a
 * separate list searched by code. The installed flag is only recorded here; no lookup tests it.
 */
#include "terminal/key_service.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/cp932_table.h"
#include "platform/state_reset.h"
#include "terminal/terminal_strings.h"

unsigned char fkey_table[FKEY_TABLE_SIZE];
unsigned char fkey_saved_table[FKEY_TABLE_SIZE];

namespace {

bool installed = false;
// Holds one pair per key code, since fkey_set_named replaces the text of a code already listed.
std::vector<std::pair<int, std::string>> named_strings;

constexpr int FKEY_LABEL_SIZE = 5;

unsigned char* edit_entry(int index) { return fkey_table + FKEY_EDIT_BASE + index * FKEY_EDIT_ENTRY; }

// Copies at most `capacity` of `length` bytes, whole characters only, and
// ends them with a NUL.
void copy_cut(void* dest, const char* src, int length, int capacity) {
    cp932_copy_span(static_cast<char*>(dest), src, length, capacity);
}

}  // namespace

void reset_function_keys() {
    std::memset(fkey_table, 0, sizeof fkey_table);
    std::memset(fkey_saved_table, 0, sizeof fkey_saved_table);
    fkey_clear_named();
    fkey_restore();
}
static const StateReset state_reset{"function keys", ResetStage::platform, reset_function_keys};

void fkey_set_edit_key(int index, unsigned char key) {
    if (index < 0 || index >= FK_EDIT_COUNT) return;
    unsigned char* entry = edit_entry(index);
    // With the rest of the entry zeroed, the key reads back as a one-byte string; key 0 reads back
    // as an empty one.
    std::memset(entry, 0, FKEY_EDIT_ENTRY);
    entry[0] = key;
}

int fkey_set(int number, const char* label, const char* string, int length) {
    if (number < 1 || number > FKEY_FUNCTION_COUNT) return -1;
    unsigned char* entry = fkey_table + (number - 1) * FKEY_ENTRY;
    char cut[FKEY_LABEL_SIZE + 1];
    // The label is cut at a whole character, so n may be below FKEY_LABEL_SIZE; the blanks set
    // below fill the gap, "AB" becoming "AB" and three blanks.
    int n = cp932_copy_span(cut, label, static_cast<int>(strnlen(label, FKEY_LABEL_SIZE + 1)), FKEY_LABEL_SIZE);
    std::memset(entry, 0, FKEY_ENTRY);
    entry[0] = FKEY_LABEL_MARK;
    std::memset(entry + 1, ' ', FKEY_LABEL_SIZE);  // padded, no terminator
    std::memcpy(entry + 1, cut, static_cast<std::size_t>(n));
    copy_cut(entry + FKEY_STRING_OFFSET, string, length, FKEY_STRING_MAX);
    return 0;
}

int fkey_set_other(int number, const char* string, int length) {
    if (number >= 1 && number <= FK_EDIT_COUNT) {
        unsigned char* entry = edit_entry(number - 1);
        std::memset(entry, 0, FKEY_EDIT_ENTRY);
        copy_cut(entry, string, length, FKEY_EDIT_STRING_MAX);
        return 0;
    }
    // Numbers from 80 up address the terminal strings, so 80 is term_strings[0] and 81 is
    // term_strings[1].
    if (number >= 80 && number < 80 + TS_COUNT) {
        char* target = term_strings[number - 80];
        std::memset(target, 0, TERM_STRING_MAX + 1);
        copy_cut(target, string, length, TERM_STRING_MAX);
        return 0;
    }
    return -1;
}

// There is no system key-definition service here: the saved table is a
// snapshot of the program's own table.
void fkey_read_saved() { std::memcpy(fkey_saved_table, fkey_table, sizeof fkey_table); }

// Installing only tells the key reader to use the function keys' strings.
void fkey_install() { installed = true; }

void fkey_restore() { installed = false; }

bool fkey_installed() { return installed; }

// Entries count from 0 while fkey_set counts from 1: what fkey_set(1, ...) stored is entry 0.
// Editing keys follow at FKEY_FUNCTION_COUNT. The pointer leads into the live table, so a later
// set changes the text behind it.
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

void fkey_set_named(int key, const char* string, int length) {
    std::string text(string, strnlen(string, static_cast<std::size_t>(length)));
    for (auto& named : named_strings) {
        if (named.first == key) {
            named.second = std::move(text);
            return;
        }
    }
    named_strings.emplace_back(key, std::move(text));
}

// Null means no string was set, which differs from an empty one. The pointer may dangle once
// fkey_set_named adds a key or the list is cleared.
const std::string* fkey_named_string(int key) {
    for (const auto& named : named_strings)
        if (named.first == key) return &named.second;
    return nullptr;
}

void fkey_clear_named() { named_strings.clear(); }
