#include "text/shell_line.h"

#include <cstring>

#include "text/sjis.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The bytes that end a word and begin an operator: a redirection, a pipe,
// a list separator, a newline, a closing parenthesis.
bool ends_word(char c) { return c != '\0' && std::strchr(";&|<>\n)", c) != nullptr; }

bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

// The value of a backslash escape inside bash's and zsh's $'...'; the
// escapes of a number (\0NN, \xHH, \uHHHH) are left as typed.
bool ansi_c_escape(char c, char& out) {
    switch (c) {
    case 'a': out = '\a'; return true;
    case 'b': out = '\b'; return true;
    case 'e': case 'E': out = '\x1b'; return true;
    case 'f': out = '\f'; return true;
    case 'n': out = '\n'; return true;
    case 'r': out = '\r'; return true;
    case 't': out = '\t'; return true;
    case 'v': out = '\v'; return true;
    case '\\': case '\'': case '"': case '?': out = c; return true;
    default: return false;
    }
}

class LineReader {
public:
    LineReader(std::string_view line, ShellKind shell, bool double_byte)
        : s_(line), shell_(shell), double_byte_(double_byte) {}

    TypedCommand read();

private:
    char at(std::size_t i) const { return i < s_.size() ? s_[i] : '\0'; }
    bool fish() const { return shell_ == ShellKind::fish; }
    bool posix() const { return !fish(); }
    // The length of the character at i: 2 for a whole double-byte one.
    std::size_t char_length(std::size_t i) const {
        return double_byte_ && is_lead(at(i)) && i + 1 < s_.size() && is_trail(at(i + 1)) ? 2 : 1;
    }
    void take_char(std::size_t& i, std::string& value) const {
        std::size_t n = char_length(i);
        value.append(s_.substr(i, n));
        i += n;
    }

    bool read_word(std::size_t& i, LineWord& word);
    void read_single_quoted(std::size_t& i, std::string& value);
    void read_ansi_c_quoted(std::size_t& i, std::string& value);
    void read_double_quoted(std::size_t& i, LineWord& word);
    // Skips a nested group from just after its opening byte to just after
    // its closing one: $( ), ${ }, fish's ( ), a pattern group, `...`.
    void skip_group(std::size_t& i, char close);
    void skip_single_quoted(std::size_t& i);
    void skip_double_quoted(std::size_t& i);
    // At a $ outside single quotes: reads what it begins into the word.
    void read_dollar(std::size_t& i, LineWord& word);

    std::string_view s_;
    ShellKind shell_;
    bool double_byte_;
    bool closed_ = true;
};

void LineReader::skip_single_quoted(std::size_t& i) {
    std::string ignored;
    read_single_quoted(i, ignored);
}

void LineReader::skip_double_quoted(std::size_t& i) {
    LineWord ignored;
    read_double_quoted(i, ignored);
}

void LineReader::skip_group(std::size_t& i, char close) {
    const char open = close == ')' ? '(' : close == '}' ? '{' : '\0';
    int depth = 1;
    while (i < s_.size()) {
        char c = s_[i];
        if (c == '\\') {
            i += 1 + (i + 1 < s_.size() ? char_length(i + 1) : 0);
        } else if (c == close && --depth == 0) {
            ++i;
            return;
        } else if (open != '\0' && c == open) {
            ++depth;
            ++i;
        } else if (close != '`' && c == '\'') {
            skip_single_quoted(i);
        } else if (close != '`' && c == '"') {
            skip_double_quoted(i);
        } else if (close != '`' && c == '$' && (at(i + 1) == '(' || at(i + 1) == '{')) {
            char inner = at(i + 1);
            i += 2;
            skip_group(i, inner == '(' ? ')' : '}');
        } else if (close != '`' && fish() && c == '(') {
            ++i;
            skip_group(i, ')');
        } else {
            i += char_length(i);
        }
    }
    closed_ = false;
}

void LineReader::read_single_quoted(std::size_t& i, std::string& value) {
    for (++i; i < s_.size();) {
        char c = s_[i];
        if (c == '\'') {
            ++i;
            return;
        }
        if (fish() && c == '\\' && (at(i + 1) == '\\' || at(i + 1) == '\'')) {
            value += at(i + 1);
            i += 2;
            continue;
        }
        take_char(i, value);
    }
    closed_ = false;
}

void LineReader::read_ansi_c_quoted(std::size_t& i, std::string& value) {
    for (i += 2; i < s_.size();) {
        char c = s_[i];
        if (c == '\'') {
            ++i;
            return;
        }
        char escaped = 0;
        if (c == '\\' && ansi_c_escape(at(i + 1), escaped)) {
            value += escaped;
            i += 2;
            continue;
        }
        if (c == '\\' && i + 1 < s_.size()) value += s_[i++];
        take_char(i, value);
    }
    closed_ = false;
}

void LineReader::read_dollar(std::size_t& i, LineWord& word) {
    const std::size_t from = i;
    const char d = at(i + 1);
    if (d == '(' || (posix() && d == '{')) {
        i += 2;
        skip_group(i, d == '(' ? ')' : '}');
    } else if (is_name_char(d) || (posix() && d != '\0' && std::strchr("@*#?$!-", d) != nullptr)) {
        i += 2;
        if (is_name_start(d) || (fish() && is_name_char(d))) {
            while (is_name_char(at(i))) ++i;
        }
    } else {
        // A $ that begins nothing is itself (a $ at the end, before a blank).
        word.value += '$';
        ++i;
        return;
    }
    word.value.append(s_.substr(from, i - from));
    word.literal = false;
}

void LineReader::read_double_quoted(std::size_t& i, LineWord& word) {
    for (++i; i < s_.size();) {
        char c = s_[i];
        if (c == '"') {
            ++i;
            return;
        }
        if (c == '\\') {
            char d = at(i + 1);
            if (d == '\n') {
                i += 2;  // a line joined to the next
            } else if (d != '\0' && std::strchr(posix() ? "$`\"\\" : "$\"\\", d) != nullptr) {
                word.value += d;
                i += 2;
            } else {
                word.value += c;
                ++i;
            }
        } else if (c == '$') {
            read_dollar(i, word);
        } else if (posix() && c == '`') {
            std::size_t from = i++;
            skip_group(i, '`');
            word.value.append(s_.substr(from, i - from));
            word.literal = false;
        } else {
            take_char(i, word.value);
        }
    }
    closed_ = false;
}

// Reads the word that begins at i, up to a blank, an operator or the end.
// Returns false, with i unchanged, when what begins there is a redirection
// whose descriptor number is written before it (2>err, 10<in).
bool LineReader::read_word(std::size_t& i, LineWord& word) {
    const std::size_t start = i;
    word = LineWord{};
    word.start = start;
    {
        std::size_t j = i;
        while (at(j) >= '0' && at(j) <= '9') ++j;
        if (j > i && (at(j) == '<' || at(j) == '>')) return false;
    }
    const char first = at(i);
    if (first == '~' || (fish() && first == '%') || (shell_ == ShellKind::zsh && first == '=')) word.literal = false;
    while (i < s_.size()) {
        char c = s_[i];
        if (is_blank(c) || ends_word(c)) break;
        if (c == '\'') {
            read_single_quoted(i, word.value);
        } else if (c == '"') {
            read_double_quoted(i, word);
        } else if (c == '\\') {
            char d = at(i + 1);
            if (d == '\n') {
                i += 2;
            } else if (d == '\0') {
                closed_ = false;  // the shell waits for the next line
                ++i;
            } else {
                ++i;
                take_char(i, word.value);
            }
        } else if (c == '$' && (shell_ == ShellKind::bash || shell_ == ShellKind::zsh) && at(i + 1) == '\'') {
            read_ansi_c_quoted(i, word.value);
        } else if (c == '$' && (shell_ == ShellKind::bash || shell_ == ShellKind::zsh) && at(i + 1) == '"') {
            ++i;
            read_double_quoted(i, word);
        } else if (c == '$') {
            read_dollar(i, word);
        } else if ((posix() && c == '`') || c == '(') {
            // A command substitution, or a pattern group within a word
            // (bash's @(...), zsh's qualifiers), or fish's (command).
            std::size_t from = i++;
            skip_group(i, c == '`' ? '`' : ')');
            word.value.append(s_.substr(from, i - from));
            word.literal = false;
        } else {
            if (c == '*' || c == '?' || c == '[' || c == '{') word.literal = false;
            take_char(i, word.value);
        }
    }
    word.typed = std::string(s_.substr(start, i - start));
    return true;
}

// The commands that run the command after them, and their options that
// take an argument (as short letters, and long names without the --).
struct Wrapper {
    const char* name;
    const char* short_with_argument;
    const char* const* long_with_argument;
    bool takes_assignments;  // NAME=value words may follow its options
};

const char* const SUDO_LONG[] = {"chdir", "close-from", "group", "host", "prompt", "chroot", "role",
                                 "type", "command-timeout", "other-user", "user", nullptr};
const char* const ENV_LONG[] = {"unset", "chdir", "split-string", "block-signal", "default-signal",
                                "ignore-signal", nullptr};
const char* const NICE_LONG[] = {"adjustment", nullptr};
const char* const TIME_LONG[] = {"format", "output", nullptr};
const char* const XARGS_LONG[] = {"arg-file", "delimiter", "max-args", "max-procs", "max-chars",
                                  "process-slot-var", nullptr};
const char* const NO_LONG[] = {nullptr};

const Wrapper WRAPPERS[] = {
    {"sudo", "CDghprRTtUu", SUDO_LONG, true},
    {"env", "uCSP", ENV_LONG, true},
    {"nice", "n", NICE_LONG, false},
    {"nohup", "", NO_LONG, false},
    {"time", "fo", TIME_LONG, false},
    {"command", "", NO_LONG, false},
    {"exec", "a", NO_LONG, false},
    {"xargs", "adEILnPs", XARGS_LONG, false},
};

const Wrapper* find_wrapper(const LineWord& word) {
    if (!word.literal) return nullptr;
    for (const Wrapper& w : WRAPPERS) {
        if (word.value == w.name) return &w;
    }
    return nullptr;
}

bool is_assignment(const LineWord& word) {
    const std::string& t = word.typed;
    if (t.empty() || !is_name_start(t[0])) return false;
    std::size_t i = 1;
    while (i < t.size() && is_name_char(t[i])) ++i;
    if (i < t.size() && t[i] == '+') ++i;
    return i < t.size() && t[i] == '=';
}

bool long_takes_argument(const Wrapper& w, const std::string& name) {
    for (const char* const* l = w.long_with_argument; *l; ++l) {
        if (name == *l) return true;
    }
    return false;
}

// How many words the option word at words[k] takes, itself included; 0
// when it is no option of the wrapper (the command begins there). `ended`
// is set by "--".
std::size_t option_words(const Wrapper& w, const std::vector<LineWord>& words, std::size_t k, bool& ended) {
    const std::string& v = words[k].value;
    if (!words[k].literal || v.size() < 2 || v[0] != '-') {
        // env's lone "-" is -i.
        return std::strcmp(w.name, "env") == 0 && v == "-" ? 1 : 0;
    }
    if (v == "--") {
        ended = true;
        return 1;
    }
    if (v[1] == '-') {
        std::size_t eq = v.find('=');
        if (eq != std::string::npos) return 1;
        return long_takes_argument(w, v.substr(2)) ? 2 : 1;
    }
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (std::strchr(w.short_with_argument, v[i]) != nullptr) return i + 1 < v.size() ? 1 : 2;
    }
    return 1;
}

TypedCommand LineReader::read() {
    TypedCommand result;
    std::vector<LineWord> all;
    std::size_t i = 0;
    std::size_t tail_start = s_.size();
    for (;;) {
        while (i < s_.size() && (is_blank(s_[i]) || (s_[i] == '\\' && at(i + 1) == '\n'))) i += is_blank(s_[i]) ? 1 : 2;
        if (i >= s_.size()) break;
        const char c = s_[i];
        if (c == '#' || ends_word(c) || (posix() && c == '(')) {
            tail_start = i;
            break;
        }
        LineWord word;
        if (!read_word(i, word)) {
            tail_start = i;
            break;
        }
        all.push_back(std::move(word));
    }
    // Assignments first, then wrappers with their options (and, after env
    // and sudo, assignments again), then the command.
    std::size_t k = 0;
    bool assignments = true;
    while (k < all.size()) {
        if (assignments && is_assignment(all[k])) {
            ++k;
            continue;
        }
        const Wrapper* w = find_wrapper(all[k]);
        if (!w) break;
        ++k;
        bool ended = false;
        while (k < all.size() && !ended) {
            std::size_t n = option_words(*w, all, k, ended);
            if (n == 0) break;
            k += n;
        }
        if (k > all.size()) k = all.size();
        assignments = w->takes_assignments;
    }
    result.front.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(k));
    std::size_t words_end;
    if (k < all.size()) {
        result.has_command = true;
        result.command = all[k];
        result.words.assign(all.begin() + static_cast<std::ptrdiff_t>(k + 1), all.end());
        result.front_text = std::string(s_.substr(0, result.command.start));
        const LineWord& last = result.words.empty() ? result.command : result.words.back();
        words_end = last.start + last.typed.size();
    } else {
        words_end = all.empty() ? 0 : all.back().start + all.back().typed.size();
        result.front_text = std::string(s_.substr(0, words_end));
    }
    result.tail = std::string(s_.substr(words_end));
    // An unfinished quote or substitution in the rest of the line also
    // leaves the line open.
    for (std::size_t j = tail_start; j < s_.size();) {
        char c = s_[j];
        if (c == '\'') {
            skip_single_quoted(j);
        } else if (c == '"') {
            skip_double_quoted(j);
        } else if (c == '\\') {
            if (j + 1 >= s_.size()) closed_ = false;
            j += 2;
        } else if (c == '#' && (j == 0 || is_blank(s_[j - 1]) || s_[j - 1] == '\n')) {
            while (j < s_.size() && s_[j] != '\n') ++j;
        } else {
            j += char_length(j);
        }
    }
    result.closed = closed_;
    return result;
}

}  // namespace

TypedCommand read_typed_command(std::string_view line, ShellKind shell, bool double_byte) {
    return LineReader(line, shell, double_byte).read();
}
