/*
 * Brings page bytes of uncertain encoding to UTF-8, and UTF-8 text to the program's Shift-JIS. For
 * the first, a Latin-1 mark decides, then whether the bytes are valid UTF-8, then a UTF-8 mark;
 * Latin-1 is the last resort. Neither direction reports failure: what cannot be decoded or has no
 * usable code becomes '?'.
 */
#include "manual/page_encoding.h"

#include <cctype>
#include <cstdint>

#include "platform/cp932_table.h"
#include "platform/locale_codec.h"

namespace {

// A Latin-1 byte is its own code point, so 0xE9 becomes U+00E9; the cast keeps bytes from 0x80 up
// from turning negative where char is signed.
std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) utf8_append(out, static_cast<unsigned char>(c));
    return out;
}

// The encoding a "coding:" mark in the first two lines names, lower case,
// or "" when there is none.
std::string coding_mark(std::string_view bytes) {
    std::size_t end = 0;
    for (int line = 0; line < 2 && end < bytes.size(); ++line) {
        std::size_t next = bytes.find('\n', end);
        if (next == std::string_view::npos) next = bytes.size();
        std::string_view text = bytes.substr(end, next - end);
        std::size_t at = text.find("coding:");
        if (at != std::string_view::npos) {
            // Skips the 7 bytes of "coding:". The name ends at the first other character, so "-*-
            // coding: UTF-8 -*-" gives "utf-8".
            at += 7;
            while (at < text.size() && text[at] == ' ') ++at;
            std::string name;
            while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '-' ||
                                        text[at] == '_')) {
                name += static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
                ++at;
            }
            return name;
        }
        end = next + 1;
    }
    return "";
}

bool names_latin1(const std::string& name) {
    return name == "latin-1" || name == "latin1" || name == "iso-8859-1" || name == "iso8859-1" ||
           name == "iso-latin-1" || name == "iso_8859-1";
}

// One UTF-8 character at p: its length (cp set), or 0 when it is none.
int decode_utf8(const unsigned char* p, std::size_t n, uint32_t& cp) {
    // Reads p[0] before looking at n, so callers must pass at least one byte.
    if (p[0] < 0x80) {
        cp = p[0];
        return 1;
    }
    // 0x80 to 0xBF only continue a character, and 0xC0 and 0xC1 could only begin an overlong form,
    // so none of them starts one.
    int len = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC2 ? 2 : 0;
    if (len == 0 || static_cast<std::size_t>(len) > n || p[0] > 0xF4) return 0;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 80 93
    // gives 2, then 0x80, then 0x2013.
    cp = p[0] & (0x3F >> (len - 1));
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past U+10FFFF; two-byte forms need no length
    // check, as leads start at 0xC2.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// The ASCII form of typesetting punctuation, or nullptr.
const char* ascii_form(uint32_t cp) {
    // An empty string drops the character, while nullptr leaves it to the CP932 table.
    switch (cp) {
    case 0x00A0: case 0x2002: case 0x2003: case 0x2009: return " ";
    case 0x00AD: case 0x200B: case 0x200C: case 0x200D: case 0x2060: return "";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2212: return "-";
    case 0x2014: case 0x2015: return "--";
    case 0x2018: case 0x2019: case 0x201A: case 0x2032: return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x2033: return "\"";
    case 0x2022: case 0x00B7: return "*";
    case 0x2026: return "...";
    case 0x00AB: return "<<";
    case 0x00BB: return ">>";
    case 0x27E8: case 0x2329: return "<";
    case 0x27E9: case 0x232A: return ">";
    default: return nullptr;
    }
}

}  // namespace

std::string page_text_to_utf8(std::string_view bytes) {
    std::string mark = coding_mark(bytes);
    // Tested before validity, since Latin-1 bytes such as C3 A9 can also pass as UTF-8.
    if (names_latin1(mark)) return latin1_to_utf8(bytes);
    if (utf8_valid(bytes)) return std::string(bytes);
    if (mark == "utf-8" || mark == "utf8") {
        // Marked UTF-8 with bytes that are none: those bytes become '?'.
        std::string out;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        for (std::size_t i = 0; i < bytes.size();) {
            uint32_t cp;
            int len = decode_utf8(p + i, bytes.size() - i, cp);
            if (len == 0) {
                out += '?';
                ++i;
            } else {
                out.append(bytes.data() + i, static_cast<std::size_t>(len));
                i += static_cast<std::size_t>(len);
            }
        }
        return out;
    }
    return latin1_to_utf8(bytes);
}

std::string utf8_to_sjis(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        uint32_t cp;
        int len = decode_utf8(p + i, text.size() - i, cp);
        if (len == 0) {
            out += '?';
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(len);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        // Comes before the table because CP932 has double-byte forms for some of these, such as
        // U+2026, which becomes "..." here.
        if (const char* ascii = ascii_form(cp)) {
            out += ascii;
            continue;
        }
        unsigned char code[2];
        int n = unicode_to_cp932(cp, code);
        // The yen sign and the overline CP932 gives for backslash and tilde
        // would read as those; they are kept as '?' instead.
        if (n == 0 || (n == 1 && code[0] < 0x80)) {
            out += '?';
        } else {
            out.append(reinterpret_cast<char*>(code), static_cast<std::size_t>(n));
        }
    }
    return out;
}
