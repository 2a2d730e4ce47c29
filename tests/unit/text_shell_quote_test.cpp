// Quoting a text as one word of the shell.
#include <gtest/gtest.h>

#include <string>

#include "text/shell_quote.h"

namespace {

std::string quote(const std::string& text) {
    std::string out = "<";
    shell_quote_append(out, text.data(), text.size());
    EXPECT_EQ(out.size() - 1, shell_quoted_length(text.data(), text.size())) << text;
    return out.substr(1);
}

TEST(TextShellQuote, Words) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    const Case cases[] = {
        {"abcXYZ019", "abcXYZ019"},
        {"-_./=:,+@%", "-_./=:,+@%"},
        {"", "''"},
        {" ", "' '"},
        {"'", R"(''\''')"},
        {"a'b'", R"('a'\''b'\''')"},
        {"$(id) `id` ;|&<>*?[]~#!{}()\\\"\t\n", "'$(id) `id` ;|&<>*?[]~#!{}()\\\"\t\n'"},
        // Half-width katakana and double-byte characters are quoted; a second
        // byte that is \ | or ` stays inside the quotes with its lead byte.
        {"\xb1", "'\xb1'"},
        {"\x95\x5c\x83\x7c\x83\x60", "'\x95\x5c\x83\x7c\x83\x60'"},
        // A lone lead byte at the end is a byte of its own.
        {"a\x82", "'a\x82'"},
        // A lead byte before ' would make no character: the ' is escaped.
        {"\x82'", "'\x82'\\'''"},
    };
    for (const Case& c : cases) EXPECT_EQ(quote(c.text), c.quoted) << c.text;
}

}  // namespace
