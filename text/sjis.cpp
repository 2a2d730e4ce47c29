#include "text/sjis.h"

#include "platform/cp932_table.h"

#include <cstring>

// Class bits of every byte value: lead and trail ranges of double-byte
// characters, printable single bytes, controls, caret-key letters, case and
// digits.
const unsigned char char_class[256] = {
    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,  // 00-0F
    0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,  // 10-1F
    0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04,  // 20-2F
    0x84, 0x84, 0x84, 0x84, 0x84, 0x84, 0x84, 0x84, 0x84, 0x84, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04,  // 30-3F
    0x16, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36,  // 40-4F
    0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x16, 0x16, 0x16, 0x16, 0x16,  // 50-5F
    0x06, 0x56, 0x56, 0x56, 0x56, 0x56, 0x56, 0x56, 0x56, 0x56, 0x56, 0x56, 0x56, 0x56, 0x56, 0x56,  // 60-6F
    0x56, 0x56, 0x56, 0x56, 0x56, 0x56, 0x56, 0x56, 0x56, 0x56, 0x56, 0x06, 0x06, 0x06, 0x06, 0x00,  // 70-7F
    0x02, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03,  // 80-8F
    0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03,  // 90-9F
    0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06,  // A0-AF
    0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06,  // B0-BF
    0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06,  // C0-CF
    0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06, 0x06,  // D0-DF
    0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03,  // E0-EF
    0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0x00, 0x00, 0x00,  // F0-FF
};

namespace {

inline unsigned char byte_at(const char* text, int i) { return static_cast<unsigned char>(text[i]); }

}  // namespace

int sjis_byte_type(const char* text, int index) {
    if (index < 0) return -1;
    if (!is_trail(text[index])) return 0;
    int leads = 0;
    for (int i = index - 1; i >= 0 && is_lead(text[i]); --i) ++leads;
    if (leads % 2 == 1) return 2;
    return is_lead(text[index]) ? 1 : 0;
}

void sjis_truncate(char* text, int n) {
    int i = 0;
    while (text[i] != '\0') {
        if (i >= n) break;
        if (is_lead(text[i])) {
            if (i + 1 >= n) break;
            ++i;
            if (!is_trail(text[i])) break;  // the lone lead byte stays
        }
        ++i;
    }
    text[i] = '\0';
}

int sjis_copy(char* dest, const char* src, int n) {
    // Only the bytes that can be copied are measured: src may be long.
    int length = static_cast<int>(strnlen(src, n < 0 ? 0 : static_cast<std::size_t>(n) + 1));
    return cp932_copy_span(dest, src, length, n);
}

void sjis_copy_span(char* dest, const char* src, int length, int capacity) {
    cp932_copy_span(dest, src, length, capacity);
}

int sjis_cut_length(const char* text, int max) {
    int n = 0;
    while (n < max && text[n] != '\0') {
        int size = is_lead(text[n]) && is_trail(text[n + 1]) ? 2 : 1;
        if (n + size > max) break;
        n += size;
    }
    return n;
}

int sjis_strnicmp(const char* a, const char* b, int n) {
    int i = 0;
    while (i < n) {
        if (is_lead(a[i])) {
            // Double-byte characters compare exactly, byte by byte.
            if (a[i] != b[i]) return byte_at(a, i) - byte_at(b, i);
            if (++i >= n) return 0;
            if (a[i] != b[i]) return byte_at(a, i) - byte_at(b, i);
            if (a[i] == '\0') return 0;
            ++i;
            continue;
        }
        if (fold_upper(a[i]) != fold_upper(b[i])) return byte_at(a, i) - byte_at(b, i);
        if (a[i] == '\0') return 0;
        ++i;
    }
    return 0;
}

namespace {

// Steps through text by characters and answers the first position where
// `equal` holds for the pattern's length. A lead byte right before the
// terminator counts as one byte, so the walk never passes the end.
template <typename Equal>
const char* search(const char* text, const char* pattern, Equal equal) {
    const std::size_t m = std::strlen(pattern);
    const char* end = text + std::strlen(text);
    const char* p = text;
    while (*p != '\0') {
        if (static_cast<std::size_t>(end - p) < m) return nullptr;
        if (equal(p, pattern, m)) return p;
        p += (is_lead(*p) && p[1] != '\0') ? 2 : 1;
    }
    return nullptr;
}

}  // namespace

const char* sjis_strstr(const char* text, const char* pattern) {
    return search(text, pattern, [](const char* p, const char* pat, std::size_t m) {
        return std::memcmp(p, pat, m) == 0;
    });
}

const char* sjis_stristr(const char* text, const char* pattern) {
    return search(text, pattern, [](const char* p, const char* pat, std::size_t m) {
        return sjis_strnicmp(p, pat, static_cast<int>(m)) == 0;
    });
}
