// The rule that picks the encoding a file is read in: the locale's, UTF-8,
// or Shift-JIS as it is; and the mark that makes a file be read in the
// locale's encoding whatever it holds.
#include "platform/codec_steps.h"
#include "platform/locale_codec.h"

using namespace codec_steps;

namespace {

// Whether every lead byte of the text is followed by a second byte.
bool sjis_valid(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!lead_byte(p[i])) continue;
        if (i + 1 >= text.size() || !trail_byte(p[i + 1])) return false;
        ++i;
    }
    return true;
}

// Whether more of the file's non-ASCII lines are valid in the locale's
// encoding than are valid in Shift-JIS alone. A history file written in the
// locale's encoding holds the raw bytes of a value that had invalid ones
// (from an argument with a Latin-1 name, say); read as Shift-JIS, every
// other value would come in garbled and be saved so at exit.
bool mostly_external(std::string_view bytes) {
    int external = 0;
    int sjis_only = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        bool ascii = true;
        for (char c : line) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii) continue;
        if (codec_valid_external(line)) {
            ++external;
        } else if (sjis_valid(line)) {
            ++sjis_only;
        }
    }
    return external > sjis_only;
}

// A UTF-8 file where the locale's codeset is another one: each character
// gets the code it has when it comes in the locale's encoding, so that it
// is shown and written in that encoding; one the codeset lacks keeps its
// UTF-8 bytes. The bytes are valid UTF-8.
std::string utf8_file_in(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        if (p[i] < 0x80) {
            out += static_cast<char>(p[i++]);
            continue;
        }
        uint32_t cp;
        int len = utf8_decode(p + i, bytes.size() - i, cp);
        if (len <= 0) len = 1;  // not met: the caller checked the bytes
        char ext[8];
        int ext_len = encode_external(cp, ext);
        if (ext_len > 0) {
            append_code(code_for_char(cp, ext, ext_len), out);
        } else {
            append_code(code_for_char(cp, bytes.data() + i, len), out);
        }
        i += static_cast<std::size_t>(len);
    }
    return out;
}

const char ENCODING_MARK[] = "# coding: ";

// Whether the file begins with the mark of the locale's encoding.
bool marked_external(std::string_view bytes) {
    std::string_view mark(ENCODING_MARK);
    if (bytes.substr(0, mark.size()) != mark) return false;
    std::size_t end = bytes.find_first_of("\r\n", mark.size());
    if (end == std::string_view::npos) return false;
    return is_locale_codeset(std::string(bytes.substr(mark.size(), end - mark.size())));
}

}  // namespace

std::string codec_in_file(std::string_view bytes) {
    if (!converting()) return std::string(bytes);
    if (marked_external(bytes) || codec_valid_external(bytes)) return codec_in(bytes);
    // A file in UTF-8, the encoding most files are written in now, where
    // the locale's is an older one (EUC-JP, say).
    if (converting_other_than_utf8() && utf8_valid(bytes)) return utf8_file_in(bytes);
    if (mostly_external(bytes)) return codec_in(bytes);
    // Shift-JIS as it is; the user-defined codes it holds are its own. One
    // that the run has given to another character already gets a code of
    // its own instead.
    std::string text(bytes);
    auto* p = reinterpret_cast<unsigned char*>(text.data());
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (!lead_byte(p[i])) continue;
        if (user_lead(p[i]) && trail_byte(p[i + 1])) {
            uint16_t code = claim_file_user_code(p[i], p[i + 1]);
            if (code > 0xFF) {
                p[i] = static_cast<unsigned char>(code >> 8);
                p[i + 1] = static_cast<unsigned char>(code);
            }
        }
        ++i;
    }
    return text;
}

std::string codec_encoding_mark(std::string_view internal) {
    if (!converting() || codec_valid_external(codec_out(internal))) return "";
    return std::string(ENCODING_MARK) + codec_codeset() + "\n";
}
