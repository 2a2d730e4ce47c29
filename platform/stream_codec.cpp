// Converting streams piece by piece: the screen's and the files' bytes on
// their way out, the bytes read on their way in, and the keys typed.
#include <cstring>

#include "platform/codec_steps.h"
#include "platform/locale_codec.h"

using namespace codec_steps;

// A character the terminal draws narrower than the form counts it is not
// followed by its blanks at once: they wait for the end of the run of text
// (the end of the write, or a control byte such as the ESC of a sequence),
// so that the letters of a word stay together and what comes after the run
// keeps its column.
void CodecEncoder::pad(std::string& out) {
    if (!padding_) pad_ = 0;
    if (pad_ > 0) out.append(static_cast<std::size_t>(pad_), ' ');
    pad_ = 0;
}

void CodecEncoder::put(const char* bytes, std::size_t n, std::string& out) {
    if (!converting()) {
        out.append(bytes, n);
        return;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    if (lead_ >= 0 && n > 0) {
        unsigned char lead = static_cast<unsigned char>(lead_);
        lead_ = -1;
        if (trail_byte(p[0])) {
            pad_ += put_double(lead, p[0], target_, out);
            i = 1;
        } else {
            pad_ += put_single(lead, target_, out);
        }
    }
    while (i < n) {
        std::size_t start = i;
        while (i < n && p[i] < 0x80) {
            if (pad_ > 0 && (p[i] < 0x20 || p[i] == 0x7F)) {
                out.append(bytes + start, i - start);
                pad(out);
                start = i;
            }
            ++i;
        }
        out.append(bytes + start, i - start);
        if (i >= n) break;
        unsigned char b = p[i];
        if (lead_byte(b)) {
            if (i + 1 == n) {
                lead_ = b;
                break;
            }
            if (trail_byte(p[i + 1])) {
                pad_ += put_double(b, p[i + 1], target_, out);
                i += 2;
                continue;
            }
        }
        pad_ += put_single(b, target_, out);
        ++i;
    }
    pad(out);
}

void CodecEncoder::finish(std::string& out) {
    if (lead_ < 0) return;
    unsigned char lead = static_cast<unsigned char>(lead_);
    lead_ = -1;
    if (!converting()) {
        out += static_cast<char>(lead);
        return;
    }
    pad_ += put_single(lead, target_, out);
    pad(out);
}

void CodecDecoder::convert(const char* bytes, std::size_t n, bool last, std::string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    while (i < n) {
        std::size_t start = i;
        while (i < n && p[i] < 0x80) ++i;
        out.append(bytes + start, i - start);
        if (i >= n) break;
        uint32_t cp;
        int len = decode_external(p + i, n - i, cp);
        if (len == 0 && !last) {
            // Unfinished: waits for the next piece.
            held_ = n - i;
            std::memcpy(hold_, bytes + i, held_);
            return;
        }
        if (len <= 0) {
            append_code(code_for_invalid(p[i]), out);
            ++i;
            continue;
        }
        append_code(code_for_char(cp, bytes + i, len), out);
        i += static_cast<std::size_t>(len);
    }
}

void CodecDecoder::put(const char* bytes, std::size_t n, std::string& out) {
    if (!converting()) {
        out.append(bytes, n);
        return;
    }
    if (held_ > 0) {
        // Complete the waiting character with as many bytes as it needs
        // (at most seven more), then go on with the rest.
        std::size_t take = n < sizeof hold_ - held_ ? n : sizeof hold_ - held_;
        char joined[sizeof hold_];
        std::memcpy(joined, hold_, held_);
        std::memcpy(joined + held_, bytes, take);
        std::size_t total = held_ + take;
        std::size_t before = held_;
        held_ = 0;
        uint32_t cp;
        int len = decode_external(reinterpret_cast<const unsigned char*>(joined), total, cp);
        if (len == 0) {
            held_ = total;
            std::memcpy(hold_, joined, total);
            if (total == sizeof hold_) {
                held_ = 0;
                convert(joined, total, true, out);
            }
            return;
        }
        if (len < 0) {
            // The first waiting byte starts nothing: it alone is invalid,
            // the others are read again.
            append_code(code_for_invalid(static_cast<unsigned char>(joined[0])), out);
            std::string rest(joined + 1, before - 1);
            rest.append(bytes, n);
            convert(rest.data(), rest.size(), false, out);
            return;
        }
        if (static_cast<std::size_t>(len) < before) {
            // A shorter character than the waiting bytes: read them again.
            std::string rest(joined, before);
            rest.append(bytes, n);
            convert(rest.data(), rest.size(), false, out);
            return;
        }
        append_code(code_for_char(cp, joined, len), out);
        std::size_t used = static_cast<std::size_t>(len) - before;
        convert(bytes + used, n - used, false, out);
        return;
    }
    convert(bytes, n, false, out);
}

void CodecDecoder::finish(std::string& out) {
    if (held_ == 0) return;
    char rest[sizeof hold_];
    std::size_t n = held_;
    std::memcpy(rest, hold_, n);
    held_ = 0;
    convert(rest, n, true, out);
}

void KeyAssembler::feed(char byte, std::string& keys) {
    set_typing(true);
    decoder_.put(&byte, 1, keys);
    set_typing(false);
}

void KeyAssembler::flush(std::string& keys) {
    set_typing(true);
    decoder_.finish(keys);
    set_typing(false);
}
