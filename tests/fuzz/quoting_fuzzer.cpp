// Shell quoting: random values, each quoted as the command builder quotes a
// reference and joined by blanks, must split back into exactly those values
// under the word rules of the shell the line is for (POSIX sh, bash and zsh
// alike, or fish), with nothing any of those shells would act on (an
// operator, an expansion, a pattern, a comment, a leading = or %, an
// assignment, a reserved word) outside quotes. A value split into words as
// >@N splits it must come back as those words the same way.
//
// Input: byte 0 picks the shell (bit 0: fish) and how the line leaves the
// program (byte 0 / 2 % 3: bytes as they are, as in the C locale, or
// converted to UTF-8 or EUC-JP after quoting); the rest are the values,
// separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/locale_codec.h"
#include "text/shell_quote.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& line) {
    std::fprintf(stderr, "shell quoting: %s\n%s\n", what, line.c_str());
    std::abort();
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The bytes that may stand outside quotes: nothing in them means more than
// itself to any of the shells in the middle of a word.
bool plain_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::strchr("-_./=:,+@%", c) != nullptr);
}

bool known_user(const std::string& name) { return name == "root" || name == "a.b-c"; }

const char* const RESERVED[] = {"case", "do", "done", "elif", "else", "esac", "fi", "for", "if", "in",
                                "then", "until", "while", "function", "select", "time", "coproc",
                                "foreach", "end", "repeat", "nocorrect", "noglob", "and", "or", "not",
                                "begin", "switch", "builtin", "command", "exec", "return"};

// One word as it was split: its text and what stood outside quotes.
struct Word {
    std::string text;
    std::string bare_prefix;  // the bytes before the first quote
    bool all_bare = true;
};

// Checks what the shells read specially at the start of a word or in a
// whole bare word.
void check_word(const Word& w, const std::string& line) {
    const std::string& b = w.bare_prefix;
    if (b.empty()) return;
    if (b[0] == '=' || b[0] == '%') fail("a word begins with a bare = or %", line);
    if (b[0] == '~') {
        std::size_t slash = b.find('/');
        if (slash == std::string::npos) fail("a bare ~ without its /", line);
        std::string user = b.substr(1, slash - 1);
        if (!user.empty() && !known_user(user)) fail("a bare ~user/ of an unknown user", line);
    }
    std::size_t eq = b.find('=');
    if (eq != std::string::npos && eq > 0 && (std::isalpha(static_cast<unsigned char>(b[0])) || b[0] == '_')) {
        std::size_t end = b[eq - 1] == '+' ? eq - 1 : eq;
        bool name = end > 0;
        for (std::size_t i = 0; i < end; ++i) {
            if (!std::isalnum(static_cast<unsigned char>(b[i])) && b[i] != '_') name = false;
        }
        if (name) fail("a bare word is an assignment", line);
    }
    if (w.all_bare) {
        for (const char* r : RESERVED) {
            if (w.text == r) fail("a bare reserved word", line);
        }
    }
}

// Splits a command line into words as the shell does before it expands
// anything; fails on whatever the shell would treat as more than text.
std::vector<std::string> split_words(const std::string& line, bool fish) {
    std::vector<std::string> words;
    Word word;
    bool in_word = false;
    bool quoted_yet = false;
    auto end_word = [&] {
        if (in_word) {
            check_word(word, line);
            words.push_back(word.text);
        }
        word = Word{};
        in_word = false;
        quoted_yet = false;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (is_blank(c)) {
            end_word();
            continue;
        }
        in_word = true;
        if (c == '\'') {
            quoted_yet = true;
            word.all_bare = false;
            for (++i;; ++i) {
                if (i >= line.size()) fail("a single quote is not closed", line);
                char d = line[i];
                if (d == '\'') break;
                if (fish && d == '\\' && i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == '\'')) {
                    d = line[++i];
                }
                word.text += d;
            }
        } else if (c == '\\') {
            quoted_yet = true;
            word.all_bare = false;
            if (i + 1 >= line.size()) fail("a backslash at the end", line);
            if (line[i + 1] != '\'' && line[i + 1] != '\\') fail("a backslash before anything but \\ or '", line);
            word.text += line[++i];
        } else if (c == '~' && word.text.empty() && !quoted_yet) {
            word.text += c;
            word.bare_prefix += c;
        } else if (plain_byte(c)) {
            word.text += c;
            if (!quoted_yet) word.bare_prefix += c;
        } else {
            fail("an operator, an expansion, a pattern or a byte of its own outside quotes", line);
        }
    }
    end_word();
    return words;
}

std::string external_of(const std::string& internal) { return codec_active() ? codec_out(internal) : internal; }

// Quotes the values one by one and checks that the shell splits the line
// back into them.
void check_round_trip(const std::vector<std::string>& values, const QuoteRules& rules) {
    std::string line;
    for (const std::string& v : values) {
        if (!line.empty()) line += ' ';
        std::size_t before = line.size();
        shell_quote_append(line, v.data(), v.size(), rules);
        if (line.size() - before != shell_quoted_length(v.data(), v.size(), rules)) fail("a length differs", line);
    }
    std::string external = external_of(line);
    if (codec_refused_count() > 0) return;  // the area ran out: nothing to compare
    std::vector<std::string> words = split_words(external, rules.shell == ShellKind::fish);
    if (words.size() != values.size()) fail("the words are not the values", external);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (words[i] != external_of(values[i])) fail("a word differs from its value", external);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static int selected = -1;
    int mode = (data[0] >> 1) % 3;  // 0 bytes as they are, 1 UTF-8, 2 EUC-JP
    if (mode != selected) {
        if (mode == 0) codec_reset();
        else codec_select(mode == 1 ? "UTF-8" : "EUC-JP");
        selected = mode;
    }
    codec_reset_user_codes();
    QuoteRules rules;
    rules.shell = (data[0] & 1) ? ShellKind::fish : ShellKind::sh;
    // Converted on the way out, a character reaches the shell whole; as
    // bytes, it reaches it as the C locale sees it, a byte at a time.
    rules.double_byte = mode != 0;
    rules.user_exists = known_user;
    rules.pair_whole = [](char lead, char trail) {
        const char pair[] = {lead, trail};
        return !codec_active() || codec_out(std::string_view(pair, 2)) != std::string_view(pair, 2);
    };

    std::vector<std::string> values(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            values.emplace_back();
        } else {
            values.back() += static_cast<char>(data[i]);
        }
    }
    check_round_trip(values, rules);

    // The words >@N takes from the first value go in quoted one by one.
    std::vector<std::string> words;
    if (shell_split_words(values[0].data(), values[0].size(), rules, words)) check_round_trip(words, rules);
    return 0;
}
