#include "platform/utf8_export.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <cstdlib>

#include "platform/locale_codec.h"

namespace {

void put_invalid_byte(std::string& out, unsigned char byte) { utf8_append(out, 0xEF00u + byte); }

// The length of the valid UTF-8 sequence at the start of `rest`; 0 when
// its first byte begins none.
std::size_t utf8_sequence(std::string_view rest) {
    unsigned char b = static_cast<unsigned char>(rest[0]);
    std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || n > rest.size()) return 0;
    return utf8_valid(rest.substr(0, n)) ? n : 0;
}

// A codeset name without case, '-' and '_'.
std::string normal(const std::string& name) {
    std::string n;
    for (char c : name) {
        if (c == '-' || c == '_') continue;
        n += c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
    }
    return n;
}

// The codeset the outside bytes are in when nothing is converted: a
// Shift-JIS locale's, else plain ASCII (the C locale).
const char* unconverted_codeset() {
    const char* locale = nullptr;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    std::string codeset = normal(locale ? codeset_of_locale_name(locale) : std::string());
    for (const char* sjis : {"SJIS", "SHIFTJIS", "CP932", "WINDOWS31J", "MSKANJI", "IBM943"})
        if (codeset == sjis) return "CP932";
    return nullptr;
}

// Through iconv, byte by byte where it stops.
std::string through_iconv(std::string_view external, const char* codeset) {
    iconv_t cd = iconv_open("UTF-8", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out;
    const char* in = external.data();
    std::size_t in_left = external.size();
    char buffer[256];
    while (in_left > 0) {
        char* put = buffer;
        std::size_t room = sizeof buffer;
        char* from = const_cast<char*>(in);
        std::size_t r = iconv(cd, &from, &in_left, &put, &room);
        out.append(buffer, static_cast<std::size_t>(put - buffer));
        in = from;
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            // Not valid here (or cut short at the end): that byte alone.
            put_invalid_byte(out, static_cast<unsigned char>(*in));
            ++in;
            --in_left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string external_to_utf8(std::string_view external) {
    const std::string& codeset = codec_codeset();
    bool utf8 = codec_active() && normal(codeset) == "UTF8";
    if (codec_active() && !utf8) return through_iconv(external, codeset.c_str());
    if (!codec_active()) {
        if (const char* sjis = unconverted_codeset()) return through_iconv(external, sjis);
    }
    std::string out;
    while (!external.empty()) {
        std::size_t n = utf8 ? utf8_sequence(external) : (static_cast<unsigned char>(external[0]) < 0x80 ? 1 : 0);
        if (n == 0) {
            put_invalid_byte(out, static_cast<unsigned char>(external[0]));
            external.remove_prefix(1);
            continue;
        }
        out.append(external.substr(0, n));
        external.remove_prefix(n);
    }
    return out;
}
