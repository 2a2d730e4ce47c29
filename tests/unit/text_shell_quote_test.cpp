// Quoting a text as one word of the shell, and splitting a typed value into
// the words the shell would see.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "text/shell_quote.h"

namespace {

bool root_exists(const std::string& name) { return name == "root" || name == "a.b-c"; }

std::string quote(const std::string& text, QuoteRules rules = {}) {
    rules.user_exists = root_exists;
    std::string out = "<";
    shell_quote_append(out, text.data(), text.size(), rules);
    EXPECT_EQ(out.size() - 1, shell_quoted_length(text.data(), text.size(), rules)) << text;
    return out.substr(1);
}

TEST(TextShellQuote, Words) {
    struct Case {
        std::string text;
        std::string posix;
        std::string fish;
    };
    const Case cases[] = {
        {"abcXYZ019", "abcXYZ019", "abcXYZ019"},
        {"-_./=:,+@%", "-_./=:,+@%", "-_./=:,+@%"},
        {"", "''", "''"},
        {" ", "' '", "' '"},
        {"'", R"(''\''')", R"('\'')"},
        {"a'b'", R"('a'\''b'\''')", R"('a\'b\'')"},
        {"\\", "'\\'", "'\\\\'"},
        {"a\\\\b", "'a\\\\b'", "'a\\\\\\\\b'"},
        {"\\';touch MARK #", "'\\'\\'';touch MARK #'", "'\\\\\\';touch MARK #'"},
        {"$(id) `id` ;|&<>*?[]~#!{}()\"\t\n", "'$(id) `id` ;|&<>*?[]~#!{}()\"\t\n'",
         "'$(id) `id` ;|&<>*?[]~#!{}()\"\t\n'"},
        // What a shell reads specially at the start of a word, or as a whole
        // word in command position.
        {"=ls", "'=ls'", "'=ls'"},
        {"=x", "'=x'", "'=x'"},
        {"a=ls", "'a=ls'", "'a=ls'"},
        {"-a=ls", "-a=ls", "-a=ls"},
        {"%self", "'%self'", "'%self'"},
        {"%1", "'%1'", "'%1'"},
        {"a%1", "a%1", "a%1"},
        {"X=y", "'X=y'", "'X=y'"},
        {"_a1+=y", "'_a1+=y'", "'_a1+=y'"},
        {"1X=y", "1X=y", "1X=y"},
        {"if", "'if'", "'if'"},
        {"done", "'done'", "'done'"},
        {"end", "'end'", "'end'"},
        {"ifs", "ifs", "ifs"},
        {"-rf", "-rf", "-rf"},
        // A home directory prefix stays outside the quotes.
        {"~/x", "~/x", "~/x"},
        {"~/my file", "~/'my file'", "~/'my file'"},
        {"~/", "~/", "~/"},
        {"~root/x", "~root/x", "~root/x"},
        {"~a.b-c/it's", "~a.b-c/'it'\\''s'", "~a.b-c/'it\\'s'"},
        {"~nobody/x", "'~nobody/x'", "'~nobody/x'"},
        {"~", "'~'", "'~'"},
        {"~root", "'~root'", "'~root'"},
        {"a~/x", "'a~/x'", "'a~/x'"},
        // Half-width katakana and double-byte characters are quoted; a second
        // byte that is \ | or ` stays inside the quotes with its lead byte.
        {"\xb1", "'\xb1'", "'\xb1'"},
        {"\x95\x5c\x83\x7c\x83\x60", "'\x95\x5c\x83\x7c\x83\x60'", "'\x95\x5c\x83\x7c\x83\x60'"},
        // A lone lead byte at the end is a byte of its own.
        {"a\x82", "'a\x82'", "'a\x82'"},
        // A lead byte before ' would make no character: the ' is escaped.
        // Fish's \' would make one with it: that quote is escaped outside
        // the quotes.
        {"\x82'", "'\x82'\\'''", "'\x82'\\'''"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quote(c.text), c.posix) << c.text;
        EXPECT_EQ(quote(c.text, {ShellKind::fish}), c.fish) << c.text;
    }
    // Without a user table, ~user/ is quoted whole.
    std::string plain;
    shell_quote_append(plain, "~root/x", 7);
    EXPECT_EQ(plain, "'~root/x'");
}

// Fish in the C locale sees each byte: a second byte \ is an escape there.
TEST(TextShellQuote, FishReadingBytesGetsEverySecondByteBackslashDoubled) {
    QuoteRules bytes{ShellKind::fish, false};
    EXPECT_EQ(quote("\x95\x5c", bytes), "'\x95\\\\'");
    EXPECT_EQ(quote("\x95\x5c", {ShellKind::bash, false}), "'\x95\x5c'");
}

TEST(TextShellQuote, SplitsTypedWordsByEachShellsRules) {
    struct Case {
        ShellKind shell;
        std::string text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {ShellKind::sh, "a b\tc\nd", {"a", "b", "c", "d"}},
        {ShellKind::sh, "  ", {}},
        {ShellKind::sh, "'my file' \"x \\\"y\\\" \\$z \\a\"", {"my file", "x \"y\" $z \\a"}},
        {ShellKind::sh, "a\\ b c\\'d '' x''", {"a b", "c'd", "", "x"}},
        {ShellKind::sh, "$(touch Pa) `id` ;x *.txt ~/y", {"$(touch", "Pa)", "`id`", ";x", "*.txt", "~/y"}},
        {ShellKind::sh, "'a\\' b", {"a\\", "b"}},
        {ShellKind::fish, "'a\\' b'", {"a' b"}},
        {ShellKind::fish, "'a\\\\b' \"\\`\"", {"a\\b", "\\`"}},
        {ShellKind::sh, "\"\\`\"", {"`"}},
        {ShellKind::sh, "\x95\x5c x", {"\x95\x5c", "x"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"stale"};
        EXPECT_TRUE(shell_split_words(c.text.data(), c.text.size(), {c.shell}, words)) << c.text;
        EXPECT_EQ(words, c.words) << c.text;
    }
    for (const char* open : {"'a", "a\"b", "a\\", "'a\\'"}) {
        std::vector<std::string> words;
        ShellKind shell = std::string(open) == "'a\\'" ? ShellKind::fish : ShellKind::sh;
        EXPECT_FALSE(shell_split_words(open, std::strlen(open), {shell}, words)) << open;
    }
}

}  // namespace
