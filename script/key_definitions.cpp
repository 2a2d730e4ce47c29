#include "script/key_definitions.h"

#include <cstring>

#include "editing/key_map.h"
#include "errors/error_contexts.h"
#include "errors/error_report.h"
#include "script/field_definition.h"
#include "model/records.h"
#include "script/lexical.h"
#include "terminal/input_events.h"
#include "terminal/key_decoder.h"
#include "terminal/key_service.h"
#include "text/sjis.h"

namespace {

constexpr int KEY_STRING_MAX = 255;  // bytes a key string keeps (buffer of 256)
constexpr int LAST_SLOT = CMD_SLOTS - 1;

bool is_ctrl_letter(char c) { return has_class(static_cast<unsigned char>(c), CC_CTRL_LETTER); }

// A new zero-filled map appended to the list headed by `head`.
KeyMap* append_map(KeyMap* head, OomSite site) {
    KeyMap* map = static_cast<KeyMap*>(model_alloc(sizeof(KeyMap), site));
    // The walk starts at head itself, so head must be an existing map. The new map goes to the
    // tail, which keeps the list in order of definition.
    KeyMap* last = head;
    while (last->next) last = last->next;
    last->next = map;
    return map;
}

// The optional offset of a definition: a slot number 0-29, 0 when absent.
const char* read_offset(const char* p, int& offset, ErrorNumber error) {
    offset = 0;
    // Without a digit nothing is consumed, so the letters or the quote can follow directly.
    if (!is_digit(*p)) return p;
    p = read_number(p, offset);
    if (offset > LAST_SLOT) raise_error(error);
    return p;
}

// Stores `length` bytes into the map's slots from `offset`; a byte that
// would go beyond the last slot is error 25.
void copy_into_slots(KeyMap* map, int offset, const char* bytes, int length) {
    for (int i = 0; i < length; ++i) {
        int slot = offset + i;
        // Earlier bytes are already stored when this raises: with offset 28 and three bytes, slots
        // 28 and 29 are written and the third byte is the one reported.
        if (slot > LAST_SLOT) raise_error_ctx(ERR_PREFIX_STRING_BEYOND, CTX_BEYOND, bytes[i]);
        map->keys[slot] = static_cast<unsigned char>(bytes[i]);
    }
}

// Stores the keys named at p (up to a blank, `#` or the end) into the map's
// slots from `offset`: each control letter its control byte, each key name
// in angle brackets its key. Returns the position after.
const char* read_control_letters(KeyMap* map, int offset, const char* p) {
    int slot = offset;
    while (*p != '\0' && !is_blank(*p) && *p != '#') {
        int key;
        const char* next;
        if (*p == '<') {
            next = read_key_name(p, key);
        } else {
            if (!is_ctrl_letter(*p)) raise_error_ctx(ERR_KEY_LETTER_CLASS, CTX_CHAR, *p);
            key = static_cast<unsigned char>(control_of(*p));
            next = p + 1;
        }
        if (slot > LAST_SLOT) raise_error_ctx(ERR_KEY_LETTERS_BEYOND, CTX_BEYOND, *p);
        map->keys[slot++] = key;
        p = next;
    }
    return p;
}

// k=X [offset] 'string': a prefix key map for the control key X.
const char* read_prefix_definition(KeyMaps& maps, const char* p, char* scratch) {
    if (*p == '\0') raise_error(ERR_PREFIX_KEY_MISSING);
    if (!is_ctrl_letter(*p)) raise_error_ctx(ERR_PREFIX_KEY_CLASS, CTX_CHAR, *p);
    KeyMap* map = append_map(&maps.prefix_maps, OOM_PREFIX_MAP);
    map->prefix = static_cast<unsigned char>(control_of(*p));
    int offset;
    p = read_offset(skip_blanks(p + 1), offset, ERR_PREFIX_OFFSET_RANGE);
    p = skip_blanks(p);
    if (!is_quote(*p)) raise_error(ERR_PREFIX_STRING_QUOTE);
    int length;
    p = read_key_string(scratch, p, length);
    if (!p) raise_error(ERR_PREFIX_STRING_OPEN);
    copy_into_slots(map, offset, scratch, length);
    return p;
}

}  // namespace

namespace {

// The named keys of the notation, and the bytes (code points as the
// terminal reports them) of the named control keys.
struct KeyWord {
    const char* name;
    int key;   // a named key (KEY_PC_...), or -1
    int code;  // else the code point it reports
};

const KeyWord KEY_WORDS[] = {
    {"up", KEY_PC_UP, 0},          {"down", KEY_PC_DOWN, 0},        {"left", KEY_PC_LEFT, 0},
    {"right", KEY_PC_RIGHT, 0},    {"home", KEY_PC_HOME, 0},        {"end", KEY_PC_END, 0},
    {"pgup", KEY_PC_PAGE_UP, 0},   {"pgdn", KEY_PC_PAGE_DOWN, 0},   {"ins", KEY_PC_INSERT, 0},
    {"insert", KEY_PC_INSERT, 0},  {"del", KEY_PC_DELETE, 0},       {"delete", KEY_PC_DELETE, 0},
    {"esc", -1, 27},               {"enter", -1, 13},               {"return", -1, 13},
    {"tab", -1, 9},                {"bs", -1, 127},                 {"backspace", -1, 127},
    {"space", -1, ' '},
};

constexpr std::size_t KEY_NAME_MAX = 24;  // the longest text between < and > looked at

bool same_word(const char* text, std::size_t n, const char* word) {
    if (std::strlen(word) != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (fold_lower(text[i]) != word[i]) return false;
    return true;
}

[[noreturn]] void bad_key_name(const char* text, std::size_t n) {
    char shown[KEY_NAME_MAX + 3];
    std::size_t m = n < KEY_NAME_MAX ? n : KEY_NAME_MAX;
    std::memcpy(shown, text, m);
    shown[m] = '\0';
    raise_error_ctx(ERR_KEY_NAME, CTX_TEXT, shown);
}

}  // namespace

const char* read_key_name(const char* text, int& key) {
    const char* close = static_cast<const char*>(std::memchr(text, '>', strnlen(text, KEY_NAME_MAX + 2)));
    if (!close || close == text + 1) bad_key_name(text, strnlen(text, KEY_NAME_MAX));
    const std::size_t whole = static_cast<std::size_t>(close - text) + 1;
    const char* p = text + 1;
    int mods = 0;
    // Modifiers: C- ctrl, A- or M- alt, S- shift, in any order.
    while (close - p > 2 && p[1] == '-') {
        char m = fold_lower(p[0]);
        if (m == 'c') {
            mods |= MOD_CTRL;
        } else if (m == 'a' || m == 'm') {
            mods |= MOD_ALT;
        } else if (m == 's') {
            mods |= MOD_SHIFT;
        } else {
            break;
        }
        p += 2;
    }
    const std::size_t n = static_cast<std::size_t>(close - p);
    key = -1;
    if (n == 1 && static_cast<unsigned char>(*p) > 0x20 && static_cast<unsigned char>(*p) < 0x7F) {
        key = reported_key_code(static_cast<unsigned char>(*p), mods);
    } else if ((n == 2 || n == 3) && fold_lower(*p) == 'f' && is_digit(p[1]) && (n == 2 || is_digit(p[2]))) {
        int number = p[1] - '0';
        if (n == 3) number = number * 10 + (p[2] - '0');
        if (number >= 1 && number <= 12) key = key_code(KEY_PC_F1 + number - 1, mods);
    } else {
        for (const KeyWord& w : KEY_WORDS) {
            if (!same_word(p, n, w.name)) continue;
            key = w.key >= 0 ? key_code(w.key, mods) : reported_key_code(w.code, mods);
            break;
        }
    }
    // A printable byte (a character with nothing but shift) is text, no key.
    if (key >= 0x20 && !is_command_key(key)) key = -1;
    if (key < 0) bad_key_name(text, whole);
    return close + 1;
}

const char* read_key_string(char* dest, const char* text, int& length) {
    const char quote = *text;
    const char* p = text + 1;
    int n = 0;
    // Bytes past the limit are dropped without an error, but scanning goes on, so the closing
    // quote is still found and the returned position is right.
    auto put = [&](char c) {
        if (n < KEY_STRING_MAX) dest[n++] = c;
    };
    for (;;) {
        char c = *p;
        if (c == '\0') return nullptr;
        if (c == quote) {
            ++p;
            break;
        }
        if (is_lead(c)) {
            p = take_double_byte(p, [&](char lead, char second) {
                // A double-byte character is kept whole or not at all: at n = 254 one byte would
                // still fit, yet both are dropped.
                if (n + 2 <= KEY_STRING_MAX) {
                    dest[n++] = lead;
                    dest[n++] = second;
                }
            });
        } else if (c == '\\') {
            char next = p[1];
            if (next == '\0') return nullptr;
            if (is_lead(next)) {
                ++p;  // the backslash is dropped; the character is read next
            } else if (is_octal_digit(next)) {
                int value;
                // Example: \101 gives 1, then 8, then 65, stored as the single byte 'A'.
                p = read_octal_escape(p + 1, value);
                put(static_cast<char>(value));
            } else if ((next == 'x' || next == 'X') && hex_digit_value(p[2]) >= 0) {
                int value;
                p = read_hex_escape(p + 2, value);
                put(static_cast<char>(value));
            } else {
                // Reached by an escaped quote, which therefore does not close the string, and by
                // an escaped backslash or caret. An x with no hexadecimal digit after it lands
                // here too and is kept as a plain x.
                put(next);
                p += 2;
            }
        } else if (c == '^') {
            char next = p[1];
            if (next == '\0') return nullptr;
            if (!is_ctrl_letter(next)) raise_error_ctx(ERR_CARET_CLASS, CTX_CARET, next);
            put(control_of(next));
            p += 2;
        } else {
            put(c);
            ++p;
        }
    }
    dest[n] = '\0';
    length = n;
    return p;
}

const char* read_key_definition(KeyMaps& maps, const char* text, char* scratch) {
    if (*text == '=') return read_prefix_definition(maps, text + 1, scratch);
    // Without '+', the letters overwrite slots of the existing default map from the offset on; the
    // other slots keep what they held.
    KeyMap* map = &maps.default_map;
    const char* p = text;
    if (*p == '+') {
        map = append_map(&maps.default_map, OOM_EXTRA_MAP);
        ++p;
    }
    int offset;
    p = read_offset(skip_blanks(p), offset, ERR_KEY_OFFSET_RANGE);
    p = skip_blanks(p);
    if (*p == '\0') raise_error(ERR_KEY_LETTERS_MISSING);
    return read_control_letters(map, offset, p);
}

const char* read_function_key_definition(const char* text, char* scratch) {
    const char* p = text;
    if (*p == '<') {
        // F <key> 'string': the key types the string.
        int key;
        const char* name = p;
        p = read_key_name(p, key);
        // Text is typed as text: only keys that are no text take a string.
        if (!is_command_key(key)) bad_key_name(name, static_cast<std::size_t>(p - name));
        p = skip_blanks(p);
        if (!is_quote(*p)) raise_error(ERR_FKEY_STRING_QUOTE);
        char string[KEY_STRING_MAX + 1];
        int length;
        p = read_key_string(string, p, length);
        if (!p) raise_error(ERR_FKEY_STRING_OPEN);
        fkey_set_named(key, string, length);
        return p;
    }
    if (!is_digit(*p)) raise_error(ERR_FKEY_NUMBER_MISSING);
    int number;
    p = read_number(p, number);
    if (!((number >= 1 && number <= 31) || (number >= 100 && number <= 107)))
        raise_error_ctx(ERR_FKEY_NUMBER_RANGE, CTX_KEY_NUMBER, number);
    p = skip_blanks(p);
    if (!is_quote(*p)) raise_error(ERR_FKEY_LABEL_QUOTE);
    char string[KEY_STRING_MAX + 1];
    int length;
    if (number <= 20) {
        p = read_quoted_string(scratch, p);
        if (!p) raise_error(ERR_FKEY_LABEL_OPEN);
        p = skip_separators(p);
        if (!is_quote(*p)) raise_error(ERR_FKEY_STRING_QUOTE);
        p = read_key_string(string, p, length);
        if (!p) raise_error(ERR_FKEY_STRING_OPEN);
        // Cut, the key would type something else than the script says.
        if (length > FKEY_STRING_MAX) raise_error_ctx(ERR_FKEY_STRING_LONG, CTX_KEY_NUMBER, number);
        fkey_set(number, scratch, string, length);
        return p;
    }
    p = read_key_string(string, p, length);
    if (!p) raise_error(ERR_FKEY_STRING_OPEN);
    if (number <= 31 && length > FKEY_EDIT_STRING_MAX) raise_error_ctx(ERR_EDIT_KEY_STRING_LONG, CTX_KEY_NUMBER, number);
    fkey_set_other(number - 20, string, length);
    return p;
}
