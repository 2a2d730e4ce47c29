// Writes the CP932 <-> Unicode tables of platform/cp932_table.cpp, taken
// from this machine's iconv ("CP932"), as C++ source. Run at build time;
// its output goes into the build directory and is compiled into the
// program, which then needs no iconv module for CP932.
//
//     cp932_table_gen OUTPUT
//
// The tables, each one entry per code point or code (0xFFFF: none):
//   cp932_single[256]           a byte on its own to its code point;
//   cp932_block_of_lead[256]    a lead byte to 1 + its block (0: no codes);
//   cp932_blocks[][188]         per lead byte, second bytes 0x40-0xFC
//                               without 0x7F to their code points;
//   unicode_page_start[257]     per high byte of a code point, where its
//                               entries begin in the two arrays below;
//   unicode_low[], unicode_code[]  the entries sorted by code point: its
//                               low byte, and the CP932 code iconv makes
//                               of it (a byte, or lead << 8 | second byte).
// Fails when iconv's CP932 is missing or maps outside the Basic
// Multilingual Plane, which the tables cannot hold.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace {

constexpr uint16_t NONE = 0xFFFF;
constexpr int TRAILS = 188;

unsigned char trail_of_index(int i) { return static_cast<unsigned char>(i < 63 ? 0x40 + i : 0x41 + i); }
bool lead_byte(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Converts one piece whole; returns the bytes made, or -1.
long convert(iconv_t cd, const void* in, std::size_t n, void* out, std::size_t cap) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(static_cast<const char*>(in));
    char* op = static_cast<char*>(out);
    std::size_t il = n, ol = cap;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return -1;
    return op - static_cast<char*>(out);
}

bool failed = false;

// The one code point of a CP932 code, or NONE.
uint16_t to_unicode(iconv_t cd, const unsigned char* code, std::size_t n) {
    uint32_t cp;
    if (convert(cd, code, n, &cp, sizeof cp) != 4) return NONE;
    if (cp >= NONE) {
        std::fprintf(stderr, "cp932_table_gen: iconv maps a CP932 code to U+%04X, beyond the table\n",
                     static_cast<unsigned>(cp));
        failed = true;
        return NONE;
    }
    return static_cast<uint16_t>(cp);
}

void write_array(FILE* out, const char* decl, const uint16_t* v, std::size_t n) {
    std::fprintf(out, "%s = {", decl);
    for (std::size_t i = 0; i < n; ++i) std::fprintf(out, "%s0x%04X,", i % 12 ? " " : "\n    ", v[i]);
    std::fprintf(out, "\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "code points are read as UTF-32LE");
    if (argc != 2) {
        std::fprintf(stderr, "usage: cp932_table_gen OUTPUT\n");
        return 2;
    }
    iconv_t to_u = iconv_open("UTF-32LE", "CP932");
    iconv_t from_u = iconv_open("CP932", "UTF-32LE");
    if (to_u == reinterpret_cast<iconv_t>(-1) || from_u == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "cp932_table_gen: iconv cannot convert CP932\n");
        return 1;
    }

    uint16_t single[256];
    for (unsigned b = 0; b < 256; ++b) {
        unsigned char byte = static_cast<unsigned char>(b);
        single[b] = to_unicode(to_u, &byte, 1);
    }
    uint16_t block_of_lead[256] = {};
    std::vector<uint16_t> blocks;
    for (unsigned lead = 0; lead < 256; ++lead) {
        if (!lead_byte(lead)) continue;
        uint16_t block[TRAILS];
        bool any = false;
        for (int i = 0; i < TRAILS; ++i) {
            unsigned char code[2] = {static_cast<unsigned char>(lead), trail_of_index(i)};
            block[i] = to_unicode(to_u, code, 2);
            any = any || block[i] != NONE;
        }
        if (!any) continue;
        blocks.insert(blocks.end(), block, block + TRAILS);
        block_of_lead[lead] = static_cast<uint16_t>(blocks.size() / TRAILS);
    }

    // Every code point iconv gives a CP932 code, with that code.
    uint16_t page_start[257];
    std::vector<uint16_t> low, code;
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if ((cp & 0xFF) == 0 && cp <= 0xFFFF) page_start[cp >> 8] = static_cast<uint16_t>(low.size());
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        unsigned char k[8];
        long n = convert(from_u, &cp, 4, k, sizeof k);
        if (n != 1 && n != 2) continue;
        if (cp > 0xFFFF) {
            std::fprintf(stderr, "cp932_table_gen: iconv maps U+%X into CP932, beyond the table\n",
                         static_cast<unsigned>(cp));
            failed = true;
            continue;
        }
        low.push_back(static_cast<uint16_t>(cp & 0xFF));
        code.push_back(static_cast<uint16_t>(n == 1 ? k[0] : k[0] << 8 | k[1]));
    }
    page_start[256] = static_cast<uint16_t>(low.size());
    iconv_close(to_u);
    iconv_close(from_u);
    if (failed || low.size() > 0xFFFF) return 1;

    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Generated by cp932_table_gen from this machine's iconv. Do not edit.\n");
    write_array(out, "const uint16_t cp932_single[256]", single, 256);
    std::fprintf(out, "const uint8_t cp932_block_of_lead[256] = {");
    for (int i = 0; i < 256; ++i) std::fprintf(out, "%s%u,", i % 16 ? " " : "\n    ", block_of_lead[i]);
    std::fprintf(out, "\n};\n");
    std::fprintf(out, "const uint16_t cp932_blocks[%zu][%d] = {", blocks.size() / TRAILS, TRAILS);
    for (std::size_t b = 0; b < blocks.size() / TRAILS; ++b) {
        std::fprintf(out, "\n{");
        for (int i = 0; i < TRAILS; ++i) {
            std::fprintf(out, "%s0x%04X,", i % 12 ? " " : "\n    ", blocks[b * TRAILS + i]);
        }
        std::fprintf(out, "\n},");
    }
    std::fprintf(out, "\n};\n");
    write_array(out, "const uint16_t unicode_page_start[257]", page_start, 257);
    std::fprintf(out, "const uint8_t unicode_low[%zu] = {", low.size());
    for (std::size_t i = 0; i < low.size(); ++i) std::fprintf(out, "%s0x%02X,", i % 16 ? " " : "\n    ", low[i]);
    std::fprintf(out, "\n};\n");
    char decl[64];
    std::snprintf(decl, sizeof decl, "const uint16_t unicode_code[%zu]", code.size());
    write_array(out, decl, code.data(), code.size());
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
