#include "platform/cp932_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <string>

namespace {

// The compiled tables against iconv's own CP932, code by code: a table that
// differs anywhere fails here.
class Cp932TableTest : public ::testing::Test {
protected:
    void SetUp() override {
        to_u_ = iconv_open("UTF-32LE", "CP932");
        from_u_ = iconv_open("CP932", "UTF-32LE");
        ASSERT_NE(to_u_, reinterpret_cast<iconv_t>(-1));
        ASSERT_NE(from_u_, reinterpret_cast<iconv_t>(-1));
    }
    void TearDown() override {
        if (to_u_ != reinterpret_cast<iconv_t>(-1)) iconv_close(to_u_);
        if (from_u_ != reinterpret_cast<iconv_t>(-1)) iconv_close(from_u_);
    }

    static long convert(iconv_t cd, const void* in, std::size_t n, void* out, std::size_t cap) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* ip = const_cast<char*>(static_cast<const char*>(in));
        char* op = static_cast<char*>(out);
        std::size_t il = n, ol = cap;
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return -1;
        return op - static_cast<char*>(out);
    }
    // iconv's code point for a CP932 code: CP932_NO_CHAR unless exactly one.
    uint32_t iconv_to_unicode(const unsigned char* code, std::size_t n) {
        uint32_t cp;
        return convert(to_u_, code, n, &cp, sizeof cp) == 4 ? cp : CP932_NO_CHAR;
    }
    // iconv's CP932 code for a code point, as hex bytes ("" for none).
    std::string iconv_from_unicode(uint32_t cp) {
        unsigned char k[8];
        long n = convert(from_u_, &cp, 4, k, sizeof k);
        return n < 0 ? std::string() : hex(k, static_cast<int>(n));
    }
    static std::string table_from_unicode(uint32_t cp) {
        unsigned char k[2];
        return hex(k, unicode_to_cp932(cp, k));
    }
    static std::string hex(const unsigned char* b, int n) {
        std::string s;
        char two[3];
        for (int i = 0; i < n; ++i) {
            std::snprintf(two, sizeof two, "%02X", b[i]);
            s += two;
        }
        return s;
    }

    iconv_t to_u_ = reinterpret_cast<iconv_t>(-1);
    iconv_t from_u_ = reinterpret_cast<iconv_t>(-1);
};

// Each byte on its own, and each lead byte with each second byte; for every
// character, also the way back from its code point.
TEST_F(Cp932TableTest, EveryCodeConvertsAsIconvDoesBothWays) {
    int failures = 0;
    auto check = [&](const unsigned char* code, std::size_t n, uint32_t table) {
        uint32_t expected = iconv_to_unicode(code, n);
        if (table != expected && ++failures <= 10) {
            ADD_FAILURE() << "code " << hex(code, static_cast<int>(n)) << ": table U+" << std::hex << table
                          << ", iconv U+" << expected;
        }
        if (expected == CP932_NO_CHAR) return;
        if (table_from_unicode(expected) != iconv_from_unicode(expected) && ++failures <= 10) {
            ADD_FAILURE() << "U+" << std::hex << expected << ": table " << table_from_unicode(expected)
                          << ", iconv " << iconv_from_unicode(expected);
        }
    };
    int characters = 0;
    for (unsigned b = 0; b < 256; ++b) {
        unsigned char byte = static_cast<unsigned char>(b);
        check(&byte, 1, cp932_single_to_unicode(byte));
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            unsigned char code[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            uint32_t table = cp932_double_to_unicode(code[0], code[1]);
            check(code, 2, table);
            characters += table != CP932_NO_CHAR;
        }
    }
    EXPECT_EQ(failures, 0);
    // Not an empty table that iconv would agree with for want of CP932.
    EXPECT_GT(characters, 7000);
    EXPECT_EQ(cp932_double_to_unicode(0x89, 0xEF), 0x4F1Au);  // 会
}

// Every code point, including those iconv gives a near code only one way
// (¥ to 0x5C, — to 0x815C) and those it has none for.
TEST_F(Cp932TableTest, EveryCodePointConvertsAsIconvDoes) {
    int failures = 0;
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string table = table_from_unicode(cp);
        std::string expected = iconv_from_unicode(cp);
        if (table != expected && ++failures <= 10) {
            ADD_FAILURE() << "U+" << std::hex << cp << ": table " << table << ", iconv " << expected;
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(table_from_unicode(0x5C), "5C");
    EXPECT_EQ(table_from_unicode(0x0), "00");
    EXPECT_EQ(table_from_unicode(0x1F600), "");  // 😀
}

}  // namespace
