// Names of parameterised test cases made from their own text, so that a
// failing case says which input it was: letters and digits stay, a space
// becomes _, control keys and punctuation a short word (ESC Esc, > Gt,
// [ Lb, ' Q, ...) and every other byte xHH. Long texts are cut and numbered
// to stay unique.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline const char* param_word(unsigned char c) {
    switch (c) {
    case 0x1B: return "Esc";
    case '\r': return "Cr";
    case '\n': return "Lf";
    case '\t': return "Tab";
    case 0x7F: return "Del";
    case '!': return "Bang";
    case '"': return "Dq";
    case '#': return "Hash";
    case '$': return "Dollar";
    case '%': return "Pct";
    case '&': return "Amp";
    case '\'': return "Q";
    case '(': return "Lp";
    case ')': return "Rp";
    case '*': return "Star";
    case '+': return "Plus";
    case ',': return "Comma";
    case '-': return "Dash";
    case '.': return "Dot";
    case '/': return "Slash";
    case ':': return "Colon";
    case ';': return "Semi";
    case '<': return "Lt";
    case '=': return "Eq";
    case '>': return "Gt";
    case '?': return "Qm";
    case '@': return "At";
    case '[': return "Lb";
    case '\\': return "Bs";
    case ']': return "Rb";
    case '^': return "Caret";
    case '_': return "Us";
    case '`': return "Bq";
    case '{': return "Lc";
    case '|': return "Bar";
    case '}': return "Rc";
    case '~': return "Tilde";
    default: return nullptr;
    }
}

inline std::string param_name(std::string_view text, std::size_t index) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string name;
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            name += ch;
        } else if (c == ' ') {
            name += '_';
        } else if (const char* word = param_word(c)) {
            name += word;
        } else {
            name += 'x';
            name += HEX[c >> 4];
            name += HEX[c & 15];
        }
    }
    constexpr std::size_t MAX = 60;
    if (name.size() > MAX) {
        name.resize(MAX);
        name += '_';
        name += std::to_string(index);
    }
    return name.empty() ? "Empty" : name;
}

// The words of a command line or of several lines, joined by spaces.
template <typename Words>
std::string joined(const Words& words) {
    std::string text;
    for (const auto& w : words) {
        if (!text.empty()) text += ' ';
        text += w;
    }
    return text;
}
