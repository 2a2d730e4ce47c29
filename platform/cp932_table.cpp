/*
 * Looks characters up in generated tables, in both directions between CP932 and Unicode, and
 * copies CP932 text without splitting a character. Decoding indexes a block chosen by the lead
 * byte; encoding searches the sorted entries of one Unicode page. No state is kept between calls.
 */
#include "platform/cp932_table.h"

#include <algorithm>

namespace {

// cp932_single, cp932_block_of_lead, cp932_blocks, unicode_page_start,
// unicode_low, unicode_code: see tools/cp932_table_gen.cpp.
#include "cp932_table_data.inc"

constexpr uint16_t NONE = 0xFFFF;

uint32_t code_point(uint16_t entry) { return entry == NONE ? CP932_NO_CHAR : entry; }

}  // namespace

uint32_t cp932_single_to_unicode(unsigned char byte) { return code_point(cp932_single[byte]); }

uint32_t cp932_double_to_unicode(unsigned char lead, unsigned char trail) {
    unsigned block = cp932_block_of_lead[lead];
    if (block == 0 || trail < 0x40 || trail > 0xFC || trail == 0x7F) return CP932_NO_CHAR;
    // Block numbers start at 1, as 0 marks a lead byte without characters. The trail index closes
    // the gap at 0x7F: 0x7E gives 62, 0x80 gives 63 and 0xFC gives 187.
    return code_point(cp932_blocks[block - 1][trail < 0x7F ? trail - 0x40 : trail - 0x41]);
}

int unicode_to_cp932(uint32_t cp, unsigned char out[2]) {
    if (cp > 0xFFFF) return 0;
    // The entries of the code point's page of 256, sorted by low byte.
    const uint8_t* first = unicode_low + unicode_page_start[cp >> 8];
    // The next page's start is this page's end, so an empty page has first equal to last.
    const uint8_t* last = unicode_low + unicode_page_start[(cp >> 8) + 1];
    const uint8_t* found = std::lower_bound(first, last, static_cast<uint8_t>(cp & 0xFF));
    if (found == last || *found != (cp & 0xFF)) return 0;
    uint16_t code = unicode_code[found - unicode_low];
    if (code <= 0xFF) {
        out[0] = static_cast<unsigned char>(code);
        return 1;
    }
    out[0] = static_cast<unsigned char>(code >> 8);
    out[1] = static_cast<unsigned char>(code);
    return 2;
}

// With capacity 2, an A followed by a double-byte character copies the A alone and returns 1.
int cp932_copy_span(char* dest, const char* src, int length, int capacity) {
    int i = 0;
    while (i < length && i < capacity) {
        if (cp932_lead_byte(static_cast<unsigned char>(src[i]))) {
            if (i + 1 >= capacity || !cp932_trail_byte(static_cast<unsigned char>(src[i + 1]))) break;
            dest[i] = src[i];
            dest[i + 1] = src[i + 1];
            i += 2;
        } else {
            dest[i] = src[i];
            ++i;
        }
    }
    dest[i] = '\0';
    return i;
}
