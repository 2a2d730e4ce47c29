/*
 * Turns a byte string into one shell word, copied unchanged when every byte is plain and wrapped
 * in single quotes otherwise. One pass measures and another writes, and both branch alike on each
 * character, so the measured size is exactly what gets written. A change to either pass needs the
 * same change in the other.
 */
#include "text/shell_quote.h"

#include <cstring>

#include "text/sjis.h"

namespace {

// Whether a whole double-byte character begins at i; a lead byte before a
// byte that cannot follow it is a byte of its own.
bool is_pair(const char* text, std::size_t i, std::size_t length) {
    return is_lead(text[i]) && i + 1 < length && is_trail(text[i + 1]);
}

bool safe_byte(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the terminator of its list, so without the first test a NUL would count as
    // safe.
    return c != '\0' && std::strchr("-_./=:,+@%", c) != nullptr;
}

// The closing quote, an escaped quote and the opening one again.
constexpr const char QUOTE_ESCAPE[] = "'\\''";
constexpr std::size_t QUOTE_ESCAPE_LENGTH = sizeof QUOTE_ESCAPE - 1;

}  // namespace

bool shell_word_is_safe(const char* text, std::size_t length) {
    // Unquoted, an empty word would vanish from the command line.
    if (length == 0) return false;
    for (std::size_t i = 0; i < length; ++i) {
        if (!safe_byte(text[i])) return false;
    }
    return true;
}

std::size_t shell_quoted_length(const char* text, std::size_t length) {
    if (shell_word_is_safe(text, length)) return length;
    // Starts with the two enclosing quotes: it's takes 2 + 3 + 4 = 9 bytes.
    std::size_t n = 2;
    for (std::size_t i = 0; i < length; ++i) {
        if (is_pair(text, i, length)) {
            n += 2;
            ++i;
        } else {
            n += text[i] == '\'' ? QUOTE_ESCAPE_LENGTH : 1;
        }
    }
    return n;
}

std::size_t shell_quote_into(char* dest, const char* text, std::size_t length) {
    if (shell_word_is_safe(text, length)) {
        std::memcpy(dest, text, length);
        return length;
    }
    char* d = dest;
    *d++ = '\'';
    for (std::size_t i = 0; i < length; ++i) {
        // A lead byte before ' forms no pair, so that quote still gets escaped.
        if (is_pair(text, i, length)) {
            *d++ = text[i++];
            *d++ = text[i];
        } else if (text[i] == '\'') {
            std::memcpy(d, QUOTE_ESCAPE, QUOTE_ESCAPE_LENGTH);
            d += QUOTE_ESCAPE_LENGTH;
        } else {
            *d++ = text[i];
        }
    }
    *d++ = '\'';
    return static_cast<std::size_t>(d - dest);
}

void shell_quote_append(std::string& out, const char* text, std::size_t length) {
    std::size_t start = out.size();
    // Resizing may move the buffer, so data() is taken afterwards and text must not point into
    // out.
    out.resize(start + shell_quoted_length(text, length));
    shell_quote_into(out.data() + start, text, length);
}
