// The key decoder alone, with and without the keyboard protocol, and the
// reply scanner of the start-up queries, over any bytes: every key it
// delivers is a byte or a named key with shift, alt and ctrl at most, a
// paste's brackets come in pairs around printable text, the escape delay
// leaves nothing held but a paste, and the scanner keeps no more than it
// was given.
//
// Input: byte 0 turns the protocol on (bit 0), byte 1 is the time-out mark
// (each later byte equal to it is the escape delay passing), the rest are
// the bytes from the terminal.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "terminal/key_decoder.h"
#include "terminal/terminal_query.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Keys in order: brackets paired, text inside printable, keys in range.
void check_keys(const KeyQueue& keys, bool& pasting) {
    for (int key : keys) {
        if (key == KEY_PASTE_BEGIN || key == KEY_PASTE_END) {
            check(pasting == (key == KEY_PASTE_END));
            pasting = !pasting;
            continue;
        }
        check(key >= 0);
        if (pasting) {
            check(key >= 0x20 && key <= 0xFF && key != 0x7F);
            continue;
        }
        check(key_mods(key) <= (MOD_SHIFT | MOD_ALT | MOD_CTRL));
        check(key_base(key) <= KEY_PC_F12);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool protocol = (data[0] & 1) != 0;
    const uint8_t mark = data[1];
    KeyDecoder decoder;
    decoder.set_protocol(protocol);
    ReplyScanner scanner;
    std::string typed;
    std::size_t fed = 0;
    bool pasting = false;
    for (std::size_t i = 2; i < size; ++i) {
        KeyQueue keys;
        if (data[i] == mark) {
            decoder.timeout(keys);
            check(!decoder.pending() || decoder.pasting());
        } else {
            decoder.feed(data[i], keys);
            scanner.feed(data[i], typed);
            ++fed;
        }
        check_keys(keys, pasting);
    }
    scanner.finish(typed);
    check(typed.size() <= fed);
    // One whole sequence from the same bytes.
    std::string seq(reinterpret_cast<const char*>(data) + 2, size - 2);
    if (seq.size() > 64) seq.resize(64);
    Decoded d = decode_sequence(seq, protocol);
    if (d.kind == Decoded::KEY) check(d.key >= 0 && key_base(d.key) <= KEY_PC_F12);
    return 0;
}
