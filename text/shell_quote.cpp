#include "text/shell_quote.h"

#include <cstring>

#include "text/sjis.h"

namespace {

// Whether a whole double-byte character begins at i; a lead byte before a
// byte that cannot follow it is a byte of its own.
bool is_pair(const char* text, std::size_t i, std::size_t length) {
    return is_lead(text[i]) && i + 1 < length && is_trail(text[i + 1]);
}

// A double-byte character the shell reads as one.
bool whole_pair(const char* text, std::size_t i, std::size_t length, const QuoteRules& rules) {
    if (!rules.double_byte || !is_pair(text, i, length)) return false;
    return !rules.pair_whole || rules.pair_whole(text[i], text[i + 1]);
}

bool is_letter_byte(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit_byte(char c) { return c >= '0' && c <= '9'; }

bool safe_byte(char c) {
    if (is_letter_byte(c) || is_digit_byte(c)) return true;
    return c != '\0' && std::strchr("-_./=:,+@%", c) != nullptr;
}

bool all_safe_bytes(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (!safe_byte(text[i])) return false;
    }
    return true;
}

// The words that begin a compound command or change how a command is read,
// in any of sh, bash, zsh and fish; bare in command position, each would be
// read as such.
const char* const RESERVED_WORDS[] = {
    "case", "do", "done", "elif", "else", "esac", "fi", "for", "if", "in", "then", "until", "while",
    "function", "select", "time", "coproc",
    "foreach", "end", "repeat", "nocorrect", "noglob", "declare", "export", "float", "integer", "local",
    "readonly", "typeset",
    "and", "or", "not", "begin", "switch", "builtin", "command", "exec", "return", "break", "continue",
};

bool is_reserved_word(const char* text, std::size_t length) {
    for (const char* word : RESERVED_WORDS) {
        if (std::strlen(word) == length && std::memcmp(word, text, length) == 0) return true;
    }
    return false;
}

// NAME=... : a variable assignment when it stands in command position.
bool looks_like_assignment(const char* text, std::size_t length) {
    if (length == 0 || !(is_letter_byte(text[0]) || text[0] == '_')) return false;
    for (std::size_t i = 1; i < length; ++i) {
        if (text[i] == '=' || (text[i] == '+' && i + 1 < length && text[i + 1] == '=')) return true;
        if (!(is_letter_byte(text[i]) || is_digit_byte(text[i]) || text[i] == '_')) return false;
    }
    return false;
}

// The length of a leading ~/ or ~user/ that the shell expands (the slash
// included); 0 when there is none.
std::size_t tilde_prefix(const char* text, std::size_t length, const QuoteRules& rules) {
    if (length < 2 || text[0] != '~') return 0;
    if (text[1] == '/') return 2;
    std::size_t i = 1;
    while (i < length && (is_letter_byte(text[i]) || is_digit_byte(text[i]) || text[i] == '_' ||
                          text[i] == '.' || (text[i] == '-' && i > 1))) {
        ++i;
    }
    if (i == 1 || i >= length || text[i] != '/' || !rules.user_exists) return 0;
    if (!rules.user_exists(std::string(text + 1, i - 1))) return 0;
    return i + 1;
}

// How a text goes out: `bare` bytes as they are, then, when `quoted`, the
// rest inside single quotes.
struct Plan {
    std::size_t bare;
    bool quoted;
};

Plan plan_of(const char* text, std::size_t length, const QuoteRules& rules) {
    if (shell_word_is_safe(text, length)) return {length, false};
    std::size_t prefix = tilde_prefix(text, length, rules);
    if (prefix > 0 && all_safe_bytes(text + prefix, length - prefix)) return {length, false};
    return {prefix, true};
}

// The escape of a byte inside single quotes, or nullptr when it goes in as
// it is. Fish's escapes begin with a backslash, which after a lead byte
// standing alone would make a double-byte character with it for a shell
// that reads characters whole: there the quotes are closed, the byte
// escaped outside them, and opened again.
const char* quote_escape(char c, ShellKind shell, bool after_lone_lead) {
    if (shell == ShellKind::fish) {
        if (c == '\'') return after_lone_lead ? "'\\''" : "\\'";
        if (c == '\\') return after_lone_lead ? "'\\\\'" : "\\\\";
        return nullptr;
    }
    return c == '\'' ? "'\\''" : nullptr;
}

}  // namespace

bool shell_kind_from_name(const char* name, ShellKind& kind) {
    for (ShellKind k : {ShellKind::sh, ShellKind::bash, ShellKind::zsh, ShellKind::fish}) {
        if (std::strcmp(name, shell_kind_name(k)) == 0) {
            kind = k;
            return true;
        }
    }
    return false;
}

const char* shell_kind_name(ShellKind kind) {
    switch (kind) {
    case ShellKind::bash: return "bash";
    case ShellKind::zsh: return "zsh";
    case ShellKind::fish: return "fish";
    case ShellKind::sh: break;
    }
    return "sh";
}

bool shell_word_is_safe(const char* text, std::size_t length) {
    if (length == 0 || !all_safe_bytes(text, length)) return false;
    if (text[0] == '=' || text[0] == '%') return false;
    return !looks_like_assignment(text, length) && !is_reserved_word(text, length);
}

namespace {

// Appends the text as it goes out: its bare prefix, then the rest in
// single quotes with the shell's escapes.
void append_quoted(std::string& out, const char* text, std::size_t length, const QuoteRules& rules) {
    Plan plan = plan_of(text, length, rules);
    out.append(text, plan.bare);
    if (!plan.quoted) return;
    out += '\'';
    // The byte before is a lead byte standing alone: an escape beginning
    // with \ would make one character with it.
    bool after_lone_lead = false;
    for (std::size_t i = plan.bare; i < length; ++i) {
        if (is_pair(text, i, length)) {
            if (whole_pair(text, i, length, rules)) {
                out.append(text + i, 2);
                ++i;
                after_lone_lead = false;
                continue;
            }
            if (rules.double_byte) {
                // A pair that goes out as its two bytes: the shell reads
                // them one by one, the second as it stands.
                out += text[i++];
                const char* escape = quote_escape(text[i], rules.shell, true);
                if (escape) {
                    out += escape;
                } else {
                    out += text[i];
                }
                after_lone_lead = false;
                continue;
            }
        }
        const char* escape = quote_escape(text[i], rules.shell, after_lone_lead);
        if (escape) {
            out += escape;
        } else {
            out += text[i];
        }
        after_lone_lead = rules.double_byte && is_lead(text[i]);
    }
    out += '\'';
}

}  // namespace

std::size_t shell_quoted_length(const char* text, std::size_t length, const QuoteRules& rules) {
    std::string out;
    append_quoted(out, text, length, rules);
    return out.size();
}

std::size_t shell_quote_into(char* dest, const char* text, std::size_t length, const QuoteRules& rules) {
    std::string out;
    append_quoted(out, text, length, rules);
    std::memcpy(dest, out.data(), out.size());
    return out.size();
}

void shell_quote_append(std::string& out, const char* text, std::size_t length, const QuoteRules& rules) {
    append_quoted(out, text, length, rules);
}

bool shell_split_words(const char* text, std::size_t length, const QuoteRules& rules,
                       std::vector<std::string>& words) {
    const bool fish = rules.shell == ShellKind::fish;
    // The bytes a backslash escapes inside double quotes.
    const char* const double_quote_escapes = fish ? "\"$\\\n" : "\"$`\\\n";
    words.clear();
    std::string word;
    bool in_word = false;
    std::size_t i = 0;
    auto take_char = [&](std::string& into) {
        std::size_t n = rules.double_byte && is_pair(text, i, length) ? 2 : 1;
        into.append(text + i, n);
        i += n;
    };
    while (i < length) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
            ++i;
            continue;
        }
        in_word = true;
        if (c == '\'') {
            for (++i;; ) {
                if (i >= length) return false;
                if (text[i] == '\'') break;
                if (fish && text[i] == '\\' && i + 1 < length && (text[i + 1] == '\\' || text[i + 1] == '\'')) {
                    word += text[i + 1];
                    i += 2;
                    continue;
                }
                take_char(word);
            }
            ++i;
        } else if (c == '"') {
            for (++i;;) {
                if (i >= length) return false;
                if (text[i] == '"') break;
                if (text[i] == '\\' && i + 1 < length && std::strchr(double_quote_escapes, text[i + 1])) {
                    if (text[i + 1] != '\n') word += text[i + 1];
                    i += 2;
                    continue;
                }
                take_char(word);
            }
            ++i;
        } else if (c == '\\') {
            if (i + 1 >= length) return false;
            ++i;
            if (text[i] == '\n') {
                ++i;
            } else {
                take_char(word);
            }
        } else {
            take_char(word);
        }
    }
    if (in_word) words.push_back(word);
    return true;
}
