// Text in the locale's encoding as UTF-8 for JSON: characters as they are,
// every byte that is no character there as U+EF00 + the byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/locale_codec.h"
#include "platform/utf8_export.h"

namespace {

class Utf8Export : public ::testing::Test {
protected:
    void SetUp() override {
        const char* all = std::getenv("LC_ALL");
        had_ = all != nullptr;
        if (all) saved_ = all;
    }
    void TearDown() override {
        if (had_) setenv("LC_ALL", saved_.c_str(), 1);
        else unsetenv("LC_ALL");
        codec_reset();
    }
    // Chooses the conversion of a locale as start-up does.
    void locale(const char* name) {
        setenv("LC_ALL", name, 1);
        codec_reset();
        codec_init_from_locale();
    }
    bool had_ = false;
    std::string saved_;
};

TEST_F(Utf8Export, KeepsCharactersAndEscapesWhatIsNone) {
    struct Case {
        const char* locale;
        std::string external;
        std::string utf8;
    };
    const Case cases[] = {
        {"C.UTF-8", "a \xe8\xa1\xa8", "a \xe8\xa1\xa8"},
        {"C.UTF-8", "\xff", "\xee\xbf\xbf"},                    // U+EFFF
        {"C.UTF-8", "\xe8\xa1", "\xee\xbf\xa8\xee\xbe\xa1"},     // a character cut short: its bytes
        {"C.UTF-8", "\xed\xa0\x80", "\xee\xbf\xad\xee\xbe\xa0\xee\xbe\x80"},  // a surrogate is none
        {"C", "plain", "plain"},
        {"C", "\x95\x5c", "\xee\xbe\x95\\"},                     // the C locale has no byte above 0x7F
        {"ja_JP.SJIS", "\x95\x5c" "a", "\xe8\xa1\xa8" "a"},      // 表
        {"ja_JP.SJIS", "\x81", "\xee\xbe\x81"},                  // a lead byte alone
        {"ja_JP.eucJP", "\xc9\xbd", "\xe8\xa1\xa8"},             // 表, through iconv
        {"ja_JP.eucJP", "\xff" "a", "\xee\xbf\xbf" "a"},
    };
    for (const Case& c : cases) {
        locale(c.locale);
        EXPECT_EQ(external_to_utf8(c.external), c.utf8) << c.locale << " " << c.external;
    }
}

}  // namespace
