/*
 * Cursor helpers for NUL-terminated script text: the readers take a position and return the one
 * after what they used, so calls can be chained. Values go out through references or a caller's
 * buffer, and input beyond the limits raises an error. read_word calls read_env_reference to put
 * environment values into a word.
 */
#include "script/lexical.h"

#include <cstring>

#include "errors/error_contexts.h"
#include "errors/error_report.h"
#include "platform/system.h"

const char* skip_blanks(const char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

const char* skip_separators(const char* p) {
    while (is_blank(*p) || *p == ',') ++p;
    return p;
}

void cut_line_end(char* text) {
    char* end = std::strchr(text, '\n');
    if (end) *end = '\0';
}

// Without a digit at p the value is 0 and p is returned unchanged.
const char* read_number(const char* p, int& value) {
    int v = 0;
    while (is_digit(*p)) {
        v = v * 10 + (*p - '0');
        // Testing after each digit keeps v at 327679 or less, so the int cannot overflow.
        if (v > 32767) raise_error(ERR_NUMBER_TOO_LARGE);
        ++p;
    }
    value = v;
    return p;
}

// Longest file-name word is 254 bytes; reaching 255 is error 64.
constexpr int WORD_MAX = 254;
// Longest variable name is 125 bytes; reaching 126 is error 64.
constexpr int ENV_NAME_MAX = 125;

const char* read_word(const char* p, char* dest, char mark, std::string* unset) {
    if (unset) unset->clear();
    int n = 0;
    while (*p != '\0' && !is_blank(*p)) {
        // Tested before a single mark, so with % as the mark, 100%% reads as 100%.
        if (*p == mark && p[1] == mark) {
            if (n >= WORD_MAX) raise_error(ERR_WORD_TOO_LONG);
            dest[n++] = mark;
            p += 2;
        } else if (*p == mark) {
            const char* value = nullptr;
            const char* reference = p;
            p = read_env_reference(p + 1, value, mark);
            if (unset && unset->empty() && (!value || !*value)) unset->assign(reference, p);
            if (value) {
                std::size_t len = std::strlen(value);
                if (len > static_cast<std::size_t>(WORD_MAX - n)) raise_error(ERR_WORD_TOO_LONG);
                // The value is copied as it stands; blanks and marks inside it are not read again.
                std::memcpy(dest + n, value, len);
                n += static_cast<int>(len);
            }
        } else {
            if (n >= WORD_MAX) raise_error(ERR_WORD_TOO_LONG);
            dest[n++] = *p++;
        }
    }
    dest[n] = '\0';
    return p;
}

const char* read_env_reference(const char* p, const char*& value, char mark) {
    char name[ENV_NAME_MAX + 1];
    int n = 0;
    while (*p != mark) {
        if (*p == '\0' || is_blank(*p)) raise_error(ERR_ENV_UNCLOSED);
        if (n >= ENV_NAME_MAX) raise_error(ERR_WORD_TOO_LONG);
        name[n++] = *p++;
    }
    name[n] = '\0';
    value = env_get(name);
    return p + 1;
}

const char* read_octal_escape(const char* p, int& value) {
    char digits[4];
    int k = 0;
    value = 0;
    while (k < 3 && is_octal_digit(*p)) {
        value = value * 8 + (*p - '0');
        digits[k++] = *p++;
    }
    digits[k] = '\0';
    // Three digits can reach 511: 377 gives 255 and passes, 400 gives 256 and is refused.
    if (value > 255) raise_error_ctx(ERR_OCTAL_RANGE, CTX_OCTAL, digits);
    return p;
}

const char* read_hex_escape(const char* p, int& value) {
    value = 0;
    // Two digits at most keep the value within 255; 41G gives 65 and stops at the G.
    for (int k = 0; k < 2 && hex_digit_value(*p) >= 0; ++k, ++p) value = value * 16 + hex_digit_value(*p);
    return p;
}
