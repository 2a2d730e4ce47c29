// Shift-JIS character classes and the string routines that never split a
// double-byte character. Texts are NUL-terminated byte strings.
#pragma once

#include <cstdint>

enum : unsigned char {
    CC_LEAD = 0x01,         // first byte of a double-byte character
    CC_TRAIL = 0x02,        // may be the second byte of one
    CC_PRINT = 0x04,        // printable single byte (ASCII, half-width kana)
    CC_CONTROL = 0x08,      // 0x00-0x1F
    CC_CTRL_LETTER = 0x10,  // names a control key after a caret
    CC_UPPER = 0x20,
    CC_LOWER = 0x40,
    CC_DIGIT = 0x80,
};

extern const unsigned char char_class[256];

inline bool has_class(unsigned char byte, unsigned char bits) { return (char_class[byte] & bits) != 0; }
inline bool is_lead(char c) { return has_class(static_cast<unsigned char>(c), CC_LEAD); }
inline bool is_trail(char c) { return has_class(static_cast<unsigned char>(c), CC_TRAIL); }
inline bool is_print(char c) { return has_class(static_cast<unsigned char>(c), CC_PRINT); }
inline bool is_digit(char c) { return has_class(static_cast<unsigned char>(c), CC_DIGIT); }
inline bool is_letter(char c) { return has_class(static_cast<unsigned char>(c), CC_UPPER | CC_LOWER); }
inline char fold_upper(char c) { return has_class(static_cast<unsigned char>(c), CC_LOWER) ? static_cast<char>(c - 0x20) : c; }
inline char fold_lower(char c) { return has_class(static_cast<unsigned char>(c), CC_UPPER) ? static_cast<char>(c + 0x20) : c; }
// The control byte named by a control-key letter (caller checks the class).
inline char control_of(char c) { return static_cast<char>(fold_upper(c) - 0x40); }

// -1 for a negative index; else 0 single byte, 1 lead byte, 2 second byte,
// judged by looking backwards only.
int sjis_byte_type(const char* text, int index);
// Cuts text in place to at most n bytes.
void sjis_truncate(char* text, int n);
// Copies at most n bytes of src into dest (n + 1 bytes of room) and
// terminates it; returns the number of bytes copied.
int sjis_copy(char* dest, const char* src, int n);
// Copies the first `length` bytes of a counted text (NULs allowed), at most
// `capacity`, and terminates dest (capacity + 1 bytes of room).
void sjis_copy_span(char* dest, const char* src, int length, int capacity);
// The length of text cut to at most max bytes, never between a lead byte and
// its second byte; a lead byte without one counts as a byte of its own, so
// nothing of the text is lost before the cut.
int sjis_cut_length(const char* text, int max);
int sjis_strnicmp(const char* a, const char* b, int n);
// First position of pattern in text at a character boundary, or nullptr.
const char* sjis_strstr(const char* text, const char* pattern);
const char* sjis_stristr(const char* text, const char* pattern);
