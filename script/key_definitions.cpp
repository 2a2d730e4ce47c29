#include "script/key_definitions.h"

#include "editing/key_map.h"
#include "errors/error_contexts.h"
#include "errors/error_report.h"
#include "model/field_definition.h"
#include "model/records.h"
#include "script/lexical.h"
#include "text/function_keys.h"
#include "text/sjis.h"

namespace {

constexpr int KEY_STRING_MAX = 255;  // bytes a key string keeps (buffer of 256)
constexpr int LAST_SLOT = CMD_SLOTS - 1;
constexpr int OOM_EXTRA_MAP = 13;
constexpr int OOM_PREFIX_MAP = 14;


bool is_ctrl_letter(char c) { return has_class(static_cast<unsigned char>(c), CC_CTRL_LETTER); }
bool is_quote(char c) { return c == '"' || c == '\''; }
bool is_octal(char c) { return c >= '0' && c <= '7'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A new zero-filled map appended to the list headed by `head`.
KeyMap* append_map(KeyMap* head, int site) {
    KeyMap* map = static_cast<KeyMap*>(model_alloc(sizeof(KeyMap), site));
    KeyMap* last = head;
    while (last->next) last = last->next;
    last->next = map;
    return map;
}

// The optional offset of a definition: a slot number 0-28, 0 when absent.
const char* read_offset(const char* p, int& offset, int error) {
    offset = 0;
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
        if (slot > LAST_SLOT) raise_error_ctx(25, CTX_BEYOND, bytes[i]);
        map->keys[slot] = static_cast<unsigned char>(bytes[i]);
    }
}

// Stores the control bytes named by the letters at p (up to a blank, `#` or
// the end) into the map's slots from `offset`. Returns the position after.
const char* read_control_letters(KeyMap* map, int offset, const char* p) {
    int slot = offset;
    for (; *p != '\0' && *p != ' ' && *p != '\t' && *p != '#'; ++p, ++slot) {
        if (!is_ctrl_letter(*p)) raise_error_ctx(27, CTX_CHAR, *p);
        if (slot > LAST_SLOT) raise_error_ctx(26, CTX_BEYOND, *p);
        map->keys[slot] = static_cast<unsigned char>(control_of(*p));
    }
    return p;
}

// k=X [offset] 'string': a prefix key map for the control key X.
const char* read_prefix_definition(const char* p, char* scratch) {
    if (*p == '\0') raise_error(28);
    if (!is_ctrl_letter(*p)) raise_error_ctx(29, CTX_CHAR, *p);
    KeyMap* map = append_map(&prefix_key_maps, OOM_PREFIX_MAP);
    map->prefix = static_cast<unsigned char>(control_of(*p));
    int offset;
    p = read_offset(skip_blanks(p + 1), offset, 30);
    p = skip_blanks(p);
    if (!is_quote(*p)) raise_error(31);
    int length;
    p = read_key_string(scratch, p, length);
    if (!p) raise_error(32);
    copy_into_slots(map, offset, scratch, length);
    return p;
}

// Reads a key string's octal escape at p (a digit 0-7): up to three digits.
const char* read_octal_escape(const char* p, unsigned char& byte) {
    char digits[4];
    int n = 0;
    int value = 0;
    while (n < 3 && is_octal(p[n])) {
        digits[n] = p[n];
        value = value * 8 + (p[n] - '0');
        ++n;
    }
    digits[n] = '\0';
    if (value > 255) raise_error_ctx(102, CTX_OCTAL, digits);
    byte = static_cast<unsigned char>(value);
    return p + n;
}

}  // namespace

const char* read_key_string(char* dest, const char* text, int& length) {
    const char quote = *text;
    const char* p = text + 1;
    int n = 0;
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
            if (is_trail(p[1])) {
                if (n + 2 <= KEY_STRING_MAX) {
                    dest[n++] = c;
                    dest[n++] = p[1];
                }
                p += 2;
            } else {
                ++p;  // a lead byte without its second byte is dropped
            }
        } else if (c == '\\') {
            char next = p[1];
            if (next == '\0') return nullptr;
            if (is_lead(next)) {
                ++p;  // the backslash is dropped; the character is read next
            } else if (is_octal(next)) {
                unsigned char byte;
                p = read_octal_escape(p + 1, byte);
                put(static_cast<char>(byte));
            } else if ((next == 'x' || next == 'X') && hex_value(p[2]) >= 0) {
                int value = hex_value(p[2]);
                p += 3;
                if (hex_value(*p) >= 0) value = value * 16 + hex_value(*p++);
                put(static_cast<char>(value));
            } else {
                put(next);
                p += 2;
            }
        } else if (c == '^') {
            char next = p[1];
            if (next == '\0') return nullptr;
            if (!is_ctrl_letter(next)) raise_error_ctx(104, CTX_CARET, next);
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

const char* read_key_definition(const char* text, char* scratch) {
    if (*text == '=') return read_prefix_definition(text + 1, scratch);
    KeyMap* map = &default_key_map;
    const char* p = text;
    if (*p == '+') {
        map = append_map(&default_key_map, OOM_EXTRA_MAP);
        ++p;
    }
    int offset;
    p = read_offset(skip_blanks(p), offset, 33);
    p = skip_blanks(p);
    if (*p == '\0') raise_error(34);
    return read_control_letters(map, offset, p);
}

const char* read_function_key_definition(const char* text, char* scratch) {
    const char* p = text;
    if (!is_digit(*p)) raise_error(19);
    int number;
    p = read_number(p, number);
    if (!((number >= 1 && number <= 31) || (number >= 100 && number <= 107)))
        raise_error_ctx(20, CTX_KEY_NUMBER, number);
    p = skip_blanks(p);
    if (!is_quote(*p)) raise_error(21);
    char string[KEY_STRING_MAX + 1];
    int length;
    if (number <= 20) {
        p = read_quoted_string(scratch, p);
        if (!p) raise_error(22);
        p = skip_separators(p);
        if (!is_quote(*p)) raise_error(23);
        p = read_key_string(string, p, length);
        if (!p) raise_error(24);
        fkey_set(number, scratch, string, length);
        return p;
    }
    p = read_key_string(string, p, length);
    if (!p) raise_error(24);
    fkey_set_other(number - 20, string, length);
    return p;
}
