// The character steps of the locale codec (locale_codec.cpp) that the
// stream converters (stream_codec.cpp) and the rule that picks a file's
// encoding (file_encoding.cpp) are built from. Used inside the platform
// layer only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/locale_codec.h"

namespace codec_steps {

// Whether the locale's encoding is converted at all; whether it is
// converted and is not UTF-8.
bool converting();
bool converting_other_than_utf8();
// One UTF-8 character at p: its length (cp set), 0 when the n bytes are
// the valid start of one that goes on, -1 when p[0] begins none.
int utf8_decode(const unsigned char* p, std::size_t n, uint32_t& cp);
// The bytes of a code point in the locale's encoding; 0 when it has none.
int encode_external(uint32_t cp, char* out);
bool lead_byte(unsigned char b);
bool trail_byte(unsigned char b);
// A lead byte of CP932's user-defined area.
bool user_lead(unsigned char b);
// Appends the external form of a CP932 character (two bytes, or one); on
// the screen, returns the blanks it is short of its columns in the form.
int put_double(unsigned char lead, unsigned char trail, CodecTarget target, std::string& out);
int put_single(unsigned char b, CodecTarget target, std::string& out);
// The code point of the external character at p: its length, 0 when it is
// unfinished within n bytes, -1 when the bytes are invalid.
int decode_external(const unsigned char* p, std::size_t n, uint32_t& cp);
// The internal code of an invalid external byte, and of a character.
uint16_t code_for_invalid(unsigned char b);
uint16_t code_for_char(uint32_t cp, const char* bytes, int len);
// Appends an internal code (one byte, or two).
void append_code(uint16_t code, std::string& out);
// While keys are assembled, a character refused for a full area is
// dropped quietly.
void set_typing(bool typing);
// A user-defined code a Shift-JIS file holds: marked as taken with the
// meaning CP932 gives it and returned, or, when the run has given it to
// another character already, another code for the file's character (0 when
// the area is full).
uint16_t claim_file_user_code(unsigned char lead, unsigned char trail);
// Whether a codeset name names the locale's encoding ("utf8" and "UTF-8"
// alike).
bool is_locale_codeset(const std::string& name);

}  // namespace codec_steps
