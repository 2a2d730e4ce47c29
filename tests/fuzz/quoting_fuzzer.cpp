// Shell quoting: random values, each quoted as the command builder quotes a
// reference and joined by blanks, must split back into exactly those values
// under the word rules of the POSIX shell, with nothing the shell would act
// on (an operator, an expansion, a pattern, a comment) outside quotes.
//
// Input: byte 0 picks how the line leaves the program (bytes as they are, as
// in the C and Shift-JIS locales, or converted to UTF-8 or EUC-JP after
// quoting); the rest are the values, separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// Splits a command line into words as the shell does before it expands
// anything; fails on whatever the shell would treat as more than text.
std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (is_blank(c)) {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
            continue;
        }
        if (!in_word && (c == '#' || c == '~')) fail("a comment or a tilde begins a word", line);
        in_word = true;
        if (c == '\'') {
            std::size_t end = line.find('\'', i + 1);
            if (end == std::string::npos) fail("a single quote is not closed", line);
            word.append(line, i + 1, end - i - 1);
            i = end;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= line.size()) fail("a double quote is not closed", line);
                char d = line[i];
                if (d == '"') break;
                if (d == '$' || d == '`') fail("an expansion inside double quotes", line);
                if (d == '\\' && i + 1 < line.size() && std::string("$`\"\\\n").find(line[i + 1]) != std::string::npos) {
                    d = line[++i];
                }
                word += d;
            }
        } else if (c == '\\') {
            if (i + 1 >= line.size()) fail("a backslash at the end", line);
            if (line[i + 1] != '\n') word += line[i + 1];
            ++i;
        } else if (std::string("$`;&|<>()*?[").find(c) != std::string::npos) {
            fail("an operator, an expansion or a pattern outside quotes", line);
        } else {
            word += c;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static int selected = -1;
    int mode = data[0] % 3;  // 0 bytes as they are, 1 UTF-8, 2 EUC-JP
    if (mode != selected) {
        if (mode == 0) codec_reset();
        else codec_select(mode == 1 ? "UTF-8" : "EUC-JP");
        selected = mode;
    }
    codec_reset_user_codes();

    std::vector<std::string> values(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            values.emplace_back();
        } else {
            values.back() += static_cast<char>(data[i]);
        }
    }
    std::string line;
    for (const std::string& v : values) {
        if (!line.empty()) line += ' ';
        std::size_t before = line.size();
        shell_quote_append(line, v.data(), v.size());
        if (line.size() - before != shell_quoted_length(v.data(), v.size())) fail("a length differs", line);
    }
    std::string external = codec_active() ? codec_out(line) : line;
    if (codec_refused_count() > 0) return 0;  // the area ran out: nothing to compare
    std::vector<std::string> words = split_words(external);
    if (words.size() != values.size()) fail("the words are not the values", external);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string expected = codec_active() ? codec_out(values[i]) : values[i];
        if (words[i] != expected) fail("a word differs from its value", external);
    }
    return 0;
}
