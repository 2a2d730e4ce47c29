// The rule that picks the encoding a file is read in: the locale's, or
// Shift-JIS as it is; and the mark that makes a file be read in the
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
    if (marked_external(bytes) || codec_valid_external(bytes) || mostly_external(bytes)) return codec_in(bytes);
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
