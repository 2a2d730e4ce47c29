#include "manual/form_script.h"

// GCC 12 at -O3 warns of overlapping copies inside std::string's operator+
// (its bug 105651) where there are none.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include <algorithm>
#include <cstring>

#include "manual/page_encoding.h"
#include "text/sjis.h"

const char* const WORDS_REFERENCE = ">@";

namespace {

constexpr int SCREEN_WIDTH = 80;
constexpr int LABEL_WIDTH = 47;    // columns of a field's label
constexpr int TEXT_WIDTH = 28;     // columns of a text field
constexpr int COMMENT_WIDTH = 76;  // a description's comment lines, at most
constexpr std::size_t DEFAULT_MAX = 240;  // bytes of a quoted value a definition line carries (of 255)

// Text for a format line: the field mark and backslashes made literal,
// tabs and control bytes as blanks.
std::string format_text(const std::string& sjis) {
    std::string out;
    for (std::size_t i = 0; i < sjis.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(sjis[i]);
        if (is_lead(sjis[i]) && i + 1 < sjis.size() && is_trail(sjis[i + 1])) {
            out += sjis[i];
            out += sjis[++i];
        } else if (is_lead(sjis[i])) {
            out += ' ';  // a lead byte without its second byte: no character
        } else if (c == '\\' || c == '>') {
            out += '\\';
            out += sjis[i];
        } else if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else {
            out += sjis[i];
        }
    }
    return out;
}

// Literal text for an output line.
std::string output_text(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (is_lead(c)) {
            // A character whole (its second byte may be a backslash); a lead
            // byte without one is no character.
            if (i + 1 < text.size() && is_trail(text[i + 1])) {
                out += c;
                out += text[++i];
            }
            continue;
        }
        if (c == '\\' || c == '>') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

// A quoted string of a definition line.
std::string quoted(const std::string& sjis) {
    std::string out = "'";
    for (std::size_t i = 0; i < sjis.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(sjis[i]);
        if (is_lead(sjis[i]) && i + 1 < sjis.size() && is_trail(sjis[i + 1])) {
            out += sjis[i];
            out += sjis[++i];
            continue;
        }
        // A lead byte without its second byte is no character; kept, it
        // would take the escape after it for its second byte.
        if (c < 0x20 || c == 0x7F || is_lead(sjis[i])) continue;
        if (c == '\\' || c == '\'') out += '\\';
        out += sjis[i];
    }
    return out + "'";
}

// The first `columns` columns of a Shift-JIS text, padded with blanks.
std::string fit(const std::string& sjis, int columns) {
    int n = sjis_cut_length(sjis.c_str(), columns);
    std::string out = sjis.substr(0, static_cast<std::size_t>(n));
    out.append(static_cast<std::size_t>(columns - n), ' ');
    return out;
}

std::string placeholder(int number, int width) {
    std::string p(1, '>');
    p += std::to_string(number);
    if (static_cast<int>(p.size()) < width) p.append(static_cast<std::size_t>(width) - p.size(), '>');
    return p;
}

std::string first_sentence(const std::string& text) {
    std::size_t end = 0;
    while ((end = text.find(". ", end)) != std::string::npos) {
        // "e.g. " and "i.e. " end no sentence.
        if (end >= 3 && (text.compare(end - 3, 3, "e.g") == 0 || text.compare(end - 3, 3, "i.e") == 0)) {
            end += 2;
            continue;
        }
        return text.substr(0, end);
    }
    if (!text.empty() && text.back() == '.') return text.substr(0, text.size() - 1);
    return text;
}

// How the page writes the option: "-C, --directory=DIR".
std::string option_display(const PageOption& o) {
    std::string names;
    for (const std::string& n : o.names) {
        if (!names.empty()) names += ", ";
        names += n;
    }
    if (o.value.empty()) return names;
    const std::string& last = o.names.back();
    bool long_last = last.size() > 2 && last[1] == '-';
    std::string v = long_last ? (o.value_optional ? "[=" + o.value + "]" : "=" + o.value)
                              : (o.value_optional ? "[" + o.value + "]" : " " + o.value);
    return names + v;
}

// The description as comment lines of at most COMMENT_WIDTH columns.
void comment_lines(const std::string& sjis, const char* indent, std::string& out) {
    std::string line;
    std::size_t i = 0;
    auto flush = [&] {
        out += "#";
        out += indent;
        out += line;
        out += "\n";
        line.clear();
    };
    while (i < sjis.size()) {
        while (i < sjis.size() && sjis[i] == ' ') ++i;
        std::size_t end = i;
        while (end < sjis.size() && sjis[end] != ' ') end += is_lead(sjis[end]) && end + 1 < sjis.size() ? 2 : 1;
        if (end == i) break;
        std::string word = sjis.substr(i, end - i);
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > COMMENT_WIDTH) flush();
        if (!line.empty()) line += ' ';
        line += word;
        i = end;
    }
    if (!line.empty()) flush();
}

bool is_number(const std::string& v) {
    std::size_t i = (!v.empty() && (v[0] == '+' || v[0] == '-')) ? 1 : 0;
    if (i >= v.size()) return false;
    bool point = false;
    for (; i < v.size(); ++i) {
        if (v[i] == '.' && !point) {
            point = true;
        } else if (v[i] < '0' || v[i] > '9') {
            return false;
        }
    }
    return true;
}

// How a value option goes into the command: "--directory=" or "-C ".
std::string value_prefix(const PageOption& o, const std::string& spelling) {
    std::string name = spelling.empty() ? (long_name(o).empty() ? o.names[0] : long_name(o)) : spelling;
    bool two_dashes = name.size() > 2 && name[1] == '-';
    if (two_dashes) return name + "=";
    // A short option's optional value must be joined to it.
    if (name.size() == 2 && o.value_optional) return name;
    return name + " ";
}

std::string flag_word(const PageOption& o, const std::string& spelling) {
    if (!spelling.empty()) return spelling;
    std::string s = short_name(o);
    return s.empty() ? o.names[0] : s;
}

// Whether the command takes long options, as getopt_long reads them (and
// with them "--", the end of the options).
bool long_option_page(const PageOptions& page) {
    for (const PageOption& o : page.options) {
        for (const std::string& n : o.names) {
            if (n.size() > 2 && n[0] == '-' && n[1] == '-') return true;
        }
    }
    return false;
}

std::string repeated_word(const std::string& word, int times) {
    // -v three times is -vvv; a long one is given again.
    if (word.size() == 2 && word[0] == '-') return "-" + std::string(static_cast<std::size_t>(times), word[1]);
    std::string out;
    for (int i = 0; i < times; ++i) out += (i ? " " : "") + word;
    return out;
}

}  // namespace

std::string write_form_script(const PageOptions& page, const std::vector<std::string>& origin, const FormFill* fill) {
    std::string head, format, definitions, output;
    const std::string command = utf8_to_sjis(page.command);
    for (const std::string& line : origin) head += "# " + utf8_to_sjis(line) + "\n";
    head += "#     eval \"$(zarvel " + command + ")\"\n";
    head += "# Every field left empty leaves its option out of the command line.\n\n";

    std::string title = command;
    if (!page.summary.empty()) title += " - " + utf8_to_sjis(page.summary);
    format += " " + format_text(title.substr(0, static_cast<std::size_t>(sjis_cut_length(title.c_str(), SCREEN_WIDTH - 2)))) + "\n";
    format += " " + std::string(SCREEN_WIDTH - 2, '-') + "\n";
    output = fill && !fill->command.empty() ? output_text(fill->command) : output_text(command);

    bool file_field = false;
    int number = 0;
    auto row = [&](const std::string& label_sjis, int width) {
        ++number;
        format += " " + format_text(fit(label_sjis, LABEL_WIDTH)) + "  " + placeholder(number, width) + "\n";
        return number;
    };
    ArgumentFill other_words = fill ? fill->other_words : ArgumentFill{};
    // A multi-word field's words: joined as typed; they go in split into
    // words each quoted, or, when the shell would expand one of them, as
    // typed.
    auto words_reference = [](const ArgumentFill& f, int n) {
        return (f.expands ? std::string(">") : std::string(WORDS_REFERENCE)) + std::to_string(n);
    };
    auto joined = [](const std::vector<std::string>& words) {
        std::string out;
        for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
        return out;
    };

    for (std::size_t k = 0; k < page.options.size(); ++k) {
        const PageOption& o = page.options[k];
        const OptionFill* given = fill && k < fill->options.size() && fill->options[k].count > 0 ? &fill->options[k] : nullptr;
        std::string display = utf8_to_sjis(option_display(o));
        std::string label = display;
        std::string sentence = utf8_to_sjis(first_sentence(o.description));
        if (!sentence.empty()) label += "  " + sentence;
        std::string comment;
        comment_lines(display, " ", comment);
        comment_lines(utf8_to_sjis(o.description), "   ", comment);
        if (o.value.empty()) {
            // A flag: off and on, or how many times.
            std::string word = utf8_to_sjis(flag_word(o, given ? given->spelling : ""));
            std::vector<std::pair<std::string, std::string>> choices{{"off", ""}};
            if (o.repeatable) {
                const char* labels[] = {"once", "twice", "3 times", "4 times"};
                for (int t = 1; t <= 4; ++t) choices.emplace_back(labels[t - 1], repeated_word(word, t));
            } else {
                choices.emplace_back("on", word);
            }
            int chosen = given ? std::min(given->count, static_cast<int>(choices.size()) - 1) : 0;
            if (given && given->count >= static_cast<int>(choices.size())) {
                for (int extra = static_cast<int>(choices.size()) - 1; extra < given->count; ++extra)
                    other_words.words.push_back(word);
            }
            int width = 0;
            for (auto& c : choices) width = std::max(width, static_cast<int>(c.first.size()));
            int n = row(label, std::max(width, 1 + static_cast<int>(std::to_string(number + 1).size())));
            definitions += comment;
            definitions += ">" + std::to_string(n) + "s";
            if (chosen > 0) definitions += " " + std::to_string(chosen + 1);
            definitions += "\n";
            // The labels stand side by side on the screen: a blank after
            // each but the last keeps them apart.
            for (std::size_t c = 0; c < choices.size(); ++c) {
                std::string shown = choices[c].first + (c + 1 < choices.size() ? " " : "");
                definitions += quoted(shown) + " " + quoted(choices[c].second) + "\n";
            }
            output += " >[>" + std::to_string(n) + ">]";
            continue;
        }
        std::string value = given ? given->value : "";
        std::string prefix = utf8_to_sjis(value_prefix(o, given ? given->spelling : ""));
        if (!o.choices.empty()) {
            // The values the page lists, and none (a value given is one of
            // them: the reader places no other).
            std::vector<std::string> labels{"-"};
            for (const std::string& c : o.choices) labels.push_back(utf8_to_sjis(c));
            int chosen = 0;
            for (std::size_t c = 1; c < labels.size(); ++c) {
                if (!value.empty() && labels[c] == value) chosen = static_cast<int>(c);
            }
            int width = 2 + static_cast<int>(std::to_string(number + 1).size());
            for (auto& l : labels) width = std::max(width, static_cast<int>(l.size()));
            int n = row(label, std::min(width, SCREEN_WIDTH - LABEL_WIDTH - 4));
            definitions += comment;
            definitions += ">" + std::to_string(n) + "s";
            if (chosen > 0) definitions += " " + std::to_string(chosen + 1);
            definitions += "\n";
            definitions += quoted("- ") + " ''\n";
            for (std::size_t c = 1; c < labels.size(); ++c) {
                std::string shown = labels[c] + (c + 1 < labels.size() ? " " : "");
                definitions += quoted(shown) + " " + quoted(labels[c]) + "\n";
            }
            output += " >[" + output_text(prefix) + ">" + std::to_string(n) + ">]";
            continue;
        }
        // A value too long for a definition line goes into the output line
        // as it was typed, outside the form.
        std::string literal;
        if (quoted(value).size() > DEFAULT_MAX) {
            literal = " " + output_text(prefix + value);
            value.clear();
        }
        bool number_field = o.kind == ValueKind::NUMBER && (value.empty() || is_number(value));
        int n = row(label, TEXT_WIDTH);
        definitions += comment;
        definitions += ">" + std::to_string(n) + (number_field ? "n" : "");
        if (!value.empty()) definitions += " " + (number_field ? value : quoted(value));
        definitions += "\n";
        if (o.kind == ValueKind::FILE) file_field = true;
        output += " >[" + output_text(prefix) + ">'" + std::to_string(n) + ">]" + literal;
    }

    // The words the form could not place, kept as typed.
    std::string others = joined(other_words.words);
    std::string literal;
    if (quoted(others).size() > DEFAULT_MAX) {
        literal = " " + output_text(others);
        others.clear();
    }
    int other = row("other words", TEXT_WIDTH);
    definitions += "# Words for the command that no field above takes, typed as the shell takes them.\n";
    definitions += ">" + std::to_string(other) + (others.empty() ? "" : " " + quoted(others)) + "\n";
    output += " >[" + words_reference(other_words, other) + ">]" + literal;

    // The positional arguments, each word of a field a word of its own.
    // Before them "--", where it was typed; in a form of its own, where the
    // command takes long options (and so "--" too), so that an argument
    // beginning with a dash stays one.
    std::size_t count = page.arguments.size();
    if (fill) count = std::max(count, fill->arguments.size());
    bool end_mark = !fill && long_option_page(page);
    std::string arguments;
    for (std::size_t a = 0; a < count; ++a) {
        PageArgument arg = a < page.arguments.size() ? page.arguments[a] : PageArgument{"ARGUMENTS", true, true};
        ArgumentFill given = fill && a < fill->arguments.size() ? fill->arguments[a] : ArgumentFill{};
        // The last field takes the words beyond the others: several words.
        if (given.words.size() > 1) arg.repeated = true;
        std::string value = joined(given.words);
        std::string name = utf8_to_sjis(arg.name) + (arg.repeated ? "..." : "");
        int n = row(name, TEXT_WIDTH);
        if (value_kind(arg.name) == ValueKind::FILE) file_field = true;
        definitions += "# " + name + (arg.repeated ? ": words typed as the shell takes them" : "") + "\n";
        std::string long_text;
        if (quoted(value).size() > DEFAULT_MAX) {
            long_text = " " + output_text(value);
            value.clear();
        }
        definitions += ">" + std::to_string(n) + (value.empty() ? "" : " " + quoted(value)) + "\n";
        arguments += " >[" + (arg.repeated ? words_reference(given, n) : ">'" + std::to_string(n)) + ">]" + long_text;
    }
    if (fill && fill->end_of_options) {
        output += " --" + arguments;
    } else if (end_mark && !arguments.empty()) {
        output += " >[--" + arguments + ">]";
    } else {
        output += arguments;
    }
    format += " " + std::string(SCREEN_WIDTH - 2, '-') + "\n";
    format += " Return build the command line   ESC leave   ^X / ^E next / previous field\n";

    std::string script = head;
    if (file_field) {
        script += "# Tab completes a file name; pasting from the kill list moves to ^T.\n-k 29 I -k 20 T\n";
    }
    script += "# The last row shows the command line Return builds.\n-w\n\n";
    // A line beginning with a dot would end the block: \. is the dot.
    if (!output.empty() && output[0] == '.') output.insert(0, 1, '\\');
    script += "format\n" + format + ".\n\n" + definitions + "\noutput\n" + output + "\n.\n";
    return script;
}
