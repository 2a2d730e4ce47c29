// Code page 932 and Unicode, exactly as iconv's "CP932" converts them on
// the build machine: tables generated at build time (cp932_table_gen), so
// converting needs no iconv module at run time. Only the pages of a table
// that a conversion reads are ever loaded.
#pragma once

#include <cstdint>

constexpr uint32_t CP932_NO_CHAR = 0xFFFFFFFF;

// Whether a byte begins a double-byte character (0x81-0x9F, 0xE0-0xFC).
inline bool cp932_lead_byte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }
// Whether a byte can be the second byte of a double-byte character.
inline bool cp932_trail_byte(unsigned char byte) { return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC); }
// Copies at most `capacity` of the `length` bytes at src to dest and ends
// them with a NUL (dest holds capacity + 1 bytes), never the first byte of
// a double-byte character without its second; a lead byte without a second
// byte ends the copy. Returns the bytes copied.
int cp932_copy_span(char* dest, const char* src, int length, int capacity);

// The code point of a byte on its own, or of a lead byte and a second byte
// (0x40-0xFC without 0x7F); CP932_NO_CHAR when the code is no character.
uint32_t cp932_single_to_unicode(unsigned char byte);
uint32_t cp932_double_to_unicode(unsigned char lead, unsigned char trail);
// The CP932 code of a code point into out: 1 or 2 bytes, or 0 when CP932
// has none. Like iconv, some code points without a code of their own get
// a near one (U+00A5 gives 0x5C); and of the codes for one character
// (NEC and IBM duplicates) only one comes back.
int unicode_to_cp932(uint32_t cp, unsigned char out[2]);
