// The rule that picks the encoding a file is read in: the locale's, or
// Shift-JIS as it is.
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

}  // namespace

std::string codec_in_file(std::string_view bytes) {
    if (!converting()) return std::string(bytes);
    if (codec_valid_external(bytes) || mostly_external(bytes)) return codec_in(bytes);
    // Shift-JIS as it is; the user-defined codes it holds are its own.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (!lead_byte(p[i])) continue;
        if (user_lead(p[i]) && trail_byte(p[i + 1])) claim_user_code(p[i], p[i + 1]);
        ++i;
    }
    return std::string(bytes);
}
