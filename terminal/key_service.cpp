#include "terminal/key_service.h"

#include <cstring>
#include <utility>
#include <vector>

unsigned char fkey_table[FKEY_TABLE_SIZE];

namespace {
bool installed = false;
std::vector<std::pair<int, std::string>> named_strings;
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

const std::string* fkey_named_string(int key) {
    for (const auto& named : named_strings)
        if (named.first == key) return &named.second;
    return nullptr;
}

void fkey_clear_named() { named_strings.clear(); }
