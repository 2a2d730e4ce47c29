/*
 * Turns a parsed manual page into a list of command options, with their names, values, choices and
 * descriptions, and adds the positional arguments and the summary line. extract_options sends each
 * section to the synopsis reader or to Extractor::walk, which takes option tags from items,
 * subsections and indented paragraphs. Each tag goes through parse_option_tag, then finish, which
 * settles kind and choices, then add, which merges options sharing a name. The paragraphs walk
 * collects on the way are searched for choices once all sections are read. The synopsis and then
 * bold words in the text serve as sources of options only while none has been found.
 */
#include "manual/page_options.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>

namespace {

constexpr std::size_t CHOICES_MAX = 24;     // more listed values than this are no choice list
constexpr std::size_t CHOICE_LENGTH = 40;   // nor is a value longer than this
constexpr std::size_t NAME_LENGTH = 40;     // an option's name, at most
constexpr std::size_t ARGUMENTS_MAX = 6;    // positional fields from the SYNOPSIS
constexpr std::size_t DESCRIPTION_SCAN = 4000;  // bytes of a description searched for choices

// A word of a tag or of the SYNOPSIS with what its fonts say.
struct Word {
    std::string text;
    bool italic = false;
    bool bold = false;
};

// A word goes on across runs, since only a blank closes it: a bold "--file=" followed directly by
// an italic "NAME" is the one word "--file=NAME" with both flags set.
std::vector<Word> words_of(const TextLine& line) {
    std::vector<Word> words;
    bool open = false;
    for (const Run& run : line) {
        for (char c : run.text) {
            if (c == ' ' || c == '\t') {
                open = false;
                continue;
            }
            if (!open) {
                words.emplace_back();
                open = true;
            }
            words.back().text += c;
            // Brackets, equals signs and dots in italics do not make a word italic, because the
            // callers read italic as the mark of a value or argument name.
            if (run.font == Font::ITALIC && c != '[' && c != ']' && c != '=' && c != '.') words.back().italic = true;
            if (run.font == Font::BOLD) words.back().bold = true;
        }
    }
    return words;
}

// The casts to unsigned char here and below are needed: the ctype functions are undefined for
// negative values other than EOF, and bytes of non-ASCII text are negative where char is signed.
bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '?' || c == '#' ||
           c == '@' || c == '+';
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// rfind with position 0 can match only at the start, so the rest of the string is not searched.
bool starts_with(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

void trim_punctuation(std::string& s) {
    while (!s.empty() && (s.back() == ',' || s.back() == ';' || s.back() == ':')) s.pop_back();
}

// A list of values written into a value's name: {a,b,c}, (a|b|c), a|b.
std::vector<std::string> listed_in_value(const std::string& value) {
    std::string inner = value;
    if (inner.size() >= 2 && ((inner.front() == '{' && inner.back() == '}') || (inner.front() == '(' && inner.back() == ')')))
        inner = inner.substr(1, inner.size() - 2);
    // A bar separates in any form, a comma only inside braces: {a,b} is a list, (a,b) is not. With
    // a bar present the comma is an ordinary character, and the check below then refuses it.
    char sep = inner.find('|') != std::string::npos ? '|' : (value.front() == '{' ? ',' : 0);
    std::vector<std::string> out;
    if (!sep) return out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = inner.find(sep, start);
        std::string part = inner.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // One unfit part rejects the whole list, so "a||b" gives no choices instead of a partial
        // set.
        if (part.empty() || part.size() > CHOICE_LENGTH) return {};
        for (char c : part) {
            if (!is_name_char(c) && c != '=' && c != ':' && c != '/') return {};
        }
        out.push_back(part);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // A braced single value such as {a} reaches this point with one part, which is no choice.
    return out.size() >= 2 ? out : std::vector<std::string>{};
}

// A value's name without its marks: <file> and [FILE] give file and FILE,
// "FILE..." gives FILE.
std::string clean_value(std::string v, bool& optional) {
    // optional is only ever set to true here, so the caller has to give it a starting value.
    // "[=WHEN]" loses its opening bracket, then the closing one, then the equals sign, and leaves
    // WHEN.
    if (starts_with(v, "[")) {
        optional = true;
        v.erase(0, 1);
        std::size_t close = v.find(']');
        if (close != std::string::npos) v.erase(close, 1);
    }
    if (!v.empty() && v[0] == '=') v.erase(0, 1);
    while (!v.empty() && (v.back() == ']' || v.back() == ',' || v.back() == ';' || v.back() == ':')) v.pop_back();
    while (v.size() >= 3 && v.compare(v.size() - 3, 3, "...") == 0) v.resize(v.size() - 3);
    if (v.size() >= 2 && v.front() == '<' && v.back() == '>') v = v.substr(1, v.size() - 2);
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') v = v.substr(1, v.size() - 2);
    return v;
}

// Whether a word can be an option's name: a dash (or two) and a letter,
// digit or ?, then name characters.
bool valid_name(const std::string& n) {
    if (n.size() > NAME_LENGTH) return false;
    std::size_t i = starts_with(n, "--") ? 2 : starts_with(n, "-") ? 1 : 0;
    // A lone "-" or "--" has nothing after its dashes and is no name. Three dashes fail just
    // below, as the character after the first two must not be a dash.
    if (i == 0 || i >= n.size()) return false;
    char first = n[i];
    if (!(std::isalnum(static_cast<unsigned char>(first)) || first == '?' || first == '#' || first == '@')) return false;
    for (std::size_t k = i; k < n.size(); ++k) {
        if (!is_name_char(n[k])) return false;
    }
    // A final dot belongs to the sentence around the name, not to the name.
    return n.back() != '.';
}

}  // namespace

// The file words may stand anywhere in the name, so LOGFILE and output-dir are both FILE, and they
// are tried first. The number words must be the whole name: "n" as a part would match nearly
// everything. Case does not matter, so N is NUMBER.
ValueKind value_kind(const std::string& value) {
    std::string v = lower(value);
    for (const char* f : {"file", "dir", "path", "folder"}) {
        if (v.find(f) != std::string::npos) return ValueKind::FILE;
    }
    static const char* const NUMBERS[] = {"n", "num", "number", "count", "int", "integer", "lines", "cols",
                                           "columns", "depth", "levels", "level", "seconds", "secs", "port",
                                           "pid", "uid", "gid", "digits", "width", "nnn", "num1", "num2"};
    for (const char* n : NUMBERS) {
        if (v == n) return ValueKind::NUMBER;
    }
    return ValueKind::TEXT;
}

namespace {

// Whether the description says the flag may be given again for more.
bool says_repeatable(const std::string& text) {
    // The text is put in lower case first, so the cues must be written in lower case to match.
    std::string t = lower(text.substr(0, DESCRIPTION_SCAN));
    for (const char* cue : {"multiple times", "more than once", "several times", "be repeated", "repeating the option",
                            "can be given twice", "specified twice", "given twice", "use twice", "used twice",
                            "multiple -", "increase the verbosity", "increases the verbosity", "increase verbosity"}) {
        if (t.find(cue) != std::string::npos) return true;
    }
    return false;
}

// The quoted words of a sentence that lists values: 'always', "auto", `never'.
std::vector<std::string> quoted_words(const std::string& sentence) {
    // Collects every quoted word that could be a value, in the order of the sentence and with
    // duplicates kept; listed_in_description drops those. An unfit word is left out on its own,
    // unlike in listed_in_value, where it rejects the list.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < sentence.size(); ++i) {
        char c = sentence[i];
        // The length of the opening mark in bytes; 0 means that no quotation starts at this
        // position.
        std::size_t open_len = 0;
        std::string close;
        if (c == '\'' || c == '"') {
            open_len = 1;
            close = std::string(1, c);
        } else if (c == '`') {
            open_len = 1;
            close = "'";
        } else if (sentence.compare(i, 3, "\xe2\x80\x98") == 0) {
            open_len = 3;
            close = "\xe2\x80\x99";
        } else if (sentence.compare(i, 3, "\xe2\x80\x9c") == 0) {
            open_len = 3;
            close = "\xe2\x80\x9d";
        }
        if (!open_len) continue;
        // An apostrophe within a word opens nothing.
        if (c == '\'' && i > 0 && std::isalnum(static_cast<unsigned char>(sentence[i - 1]))) continue;
        std::size_t end = sentence.find(close, i + open_len);
        // A mark that is never closed ends the search, but the words found before it are kept.
        if (end == std::string::npos) break;
        std::string word = sentence.substr(i + open_len, end - i - open_len);
        bool plain = !word.empty() && word.size() <= CHOICE_LENGTH;
        for (char w : word) {
            if (!(is_name_char(w) || w == '=' || w == ':' || w == '/' || w == ',')) plain = false;
        }
        // A quoted word with a leading dash is an option the sentence mentions, not a value.
        if (plain && word[0] != '-') out.push_back(word);
        // Goes on after the closing mark, so that the mark ending one word is not taken as the
        // start of the next. The loop's own step adds the one subtracted here.
        i = end + close.size() - 1;
    }
    return out;
}

// The words of "VALUE is a, b, or c" (also "can be", "may be", "must
// be", "is one of"): single words, the list ending with the sentence.
std::vector<std::string> plain_list(const std::string& sentence, const std::string& value) {
    // Only the first place the value is named counts, and the cue must follow it directly. "WHEN
    // is always, never, or auto" leaves "always, never, or auto" after the cue and gives three
    // values.
    std::size_t at = sentence.find(value);
    if (at == std::string::npos) return {};
    std::string rest = sentence.substr(at + value.size());
    std::size_t start = std::string::npos;
    // The longer cues come before " is ": were that one tried first, "is one of a, b or c" would
    // leave "one of a, b or c", whose first word is followed by neither a comma nor "or", and the
    // list would be lost.
    for (const char* cue : {" is one of ", " is one of: ", " can be ", " may be ", " must be ", " is "}) {
        if (rest.compare(0, std::strlen(cue), cue) == 0) {
            start = std::strlen(cue);
            break;
        }
    }
    if (start == std::string::npos) return {};
    rest = rest.substr(start);
    std::vector<std::string> out;
    std::string word;
    bool last = false;  // "or" or "and" was read: the next word ends the list
    std::size_t i = 0;
    // Takes the word read so far into the list. It gives false to end the reading, either at a
    // word that cannot be a value or after the value that follows "or" or "and".
    auto flush = [&]() -> bool {
        std::string w = word;
        word.clear();
        while (!w.empty() && (w.back() == ',' || w.back() == ')' || w.back() == ':')) w.pop_back();
        if (w.empty()) return true;
        if (w == "or" || w == "and") {
            last = true;
            return true;
        }
        if (w.size() > 20 || !std::all_of(w.begin(), w.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }))
            return false;
        out.push_back(w);
        return !last;
    };
    // The loop runs one step past the end, where a made-up blank pushes out the last word.
    for (; i <= rest.size(); ++i) {
        char c = i < rest.size() ? rest[i] : ' ';
        if (c == ' ') {
            bool comma = !word.empty() && word.back() == ',';
            bool go = flush();
            if (!go) break;
            // Words must be separated by commas, or by "or" and "and".
            if (!comma && !last && !out.empty() && i < rest.size() && rest.compare(i + 1, 3, "or ") != 0 &&
                rest.compare(i + 1, 4, "and ") != 0)
                break;
        } else {
            word += c;
        }
    }
    // Without an "or" or "and" the words are ordinary text: "FILE is read twice" stops after
    // "read" and gives nothing.
    if (!last || out.size() < 2 || out.size() > CHOICES_MAX) return {};
    return out;
}

// The values the description lists for the option's value: the quoted
// words of the first sentence that names the value (or says "one of") and
// holds at least two of them.
std::vector<std::string> listed_in_description(const std::string& text, const std::string& value) {
    std::string scan = text.substr(0, DESCRIPTION_SCAN);
    std::size_t start = 0;
    while (start < scan.size()) {
        std::size_t end = scan.find_first_of(".;", start);
        // A dot within a word (a file name, "e.g.") ends no sentence.
        while (end != std::string::npos && end + 1 < scan.size() && scan[end] == '.' && scan[end + 1] != ' ') {
            end = scan.find_first_of(".;", end + 1);
        }
        if (end == std::string::npos) end = scan.size();
        std::string sentence = scan.substr(start, end - start);
        std::string l = lower(sentence);
        // The value's name is looked for in its own case, so that WHEN is not found in the
        // ordinary word "when"; the cue phrases are looked for in the lowered copy.
        bool cue = (!value.empty() && sentence.find(value) != std::string::npos) || l.find("one of") != std::string::npos ||
                   l.find("either") != std::string::npos || l.find("can be") != std::string::npos ||
                   l.find("may be") != std::string::npos || l.find("must be") != std::string::npos ||
                   l.find("values") != std::string::npos;
        if (cue) {
            std::vector<std::string> words = quoted_words(sentence);
            // The unquoted form is tried only when quotes give fewer than two words, as it is the
            // looser reading of the two.
            if (words.size() < 2 && !value.empty()) words = plain_list(sentence, value);
            std::vector<std::string> unique;
            // A value quoted twice in a sentence counts once, at its first place, so "'a' or 'a'"
            // is no list of two.
            for (const std::string& w : words) {
                if (std::find(unique.begin(), unique.end(), w) == unique.end()) unique.push_back(w);
            }
            // A sentence with a cue but too few or too many words does not end the search; the
            // next sentence is tried.
            if (unique.size() >= 2 && unique.size() <= CHOICES_MAX) return unique;
        }
        start = end + 1;
    }
    return {};
}

// The section titles whose items are no options.
bool section_without_options(const std::string& title) {
    // Titles are compared whole and in upper case. A title not in this list is walked for options,
    // whatever it is called.
    for (const char* t : {"NAME", "SEE ALSO", "AUTHOR", "AUTHORS", "BUGS", "REPORTING BUGS", "COPYRIGHT", "HISTORY",
                          "EXIT STATUS", "RETURN VALUE", "DIAGNOSTICS", "FILES", "ENVIRONMENT", "EXAMPLES",
                          "EXAMPLE", "SYNOPSIS", "AVAILABILITY", "STANDARDS", "CONFORMING TO", "NOTES", "LICENSE"}) {
        if (title == t) return true;
    }
    return false;
}

// Gathers the options of one page into result. walk and its helpers may meet the same option
// several times; add keeps one entry for it and finds that entry through index_. Options are only
// appended while the class works, and erasing or reordering result.options would make the
// positions in index_ wrong.
class Extractor {
public:
    PageOptions result;

    // Makes one option of all the tag lines of an item: "-o FILE" and "--output=FILE" on two lines
    // give one entry with both names and the value FILE. The first line with a value decides it,
    // together with its choices. Lines that are no option are passed over, and an item with no
    // option line adds nothing.
    void item(const std::vector<TextLine>& tags, const std::string& description) {
        PageOption option;
        bool any = false;
        for (const TextLine& tag : tags) {
            PageOption part;
            if (!parse_option_tag(tag, part)) continue;
            any = true;
            for (std::string& n : part.names) {
                if (std::find(option.names.begin(), option.names.end(), n) == option.names.end()) option.names.push_back(n);
            }
            if (option.value.empty() && !part.value.empty()) {
                option.value = part.value;
                option.value_optional = part.value_optional;
                option.choices = part.choices;
            }
        }
        if (!any) return;
        // The order matters: finish searches the description, so it is set first, and add may copy
        // the kind and choices into an earlier entry, so it comes last.
        option.description = description;
        finish(option);
        add(std::move(option));
    }

    // Visits the nodes in page order, each before its children. The children of every node are
    // walked too, so options nested in an item's body become entries of their own, after the outer
    // one, and paragraphs within an item also reach prose_.
    void walk(const std::vector<RoffNode>& nodes) {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const RoffNode& node = nodes[i];
            if (node.kind == NodeKind::ITEM && !node.tag.empty()) {
                std::string body;
                for (const RoffNode& child : node.children) {
                    if (!body.empty()) body += ' ';
                    body += node_text(child);
                }
                // An item with an empty body may carry its description on the tag line: "-v  be
                // verbose" gives "be verbose".
                if (body.empty()) body = after_gap(plain_text(node.tag[0]));
                item(node.tag, body);
            } else if (node.kind == NodeKind::SECTION && !node.tag.empty() &&
                       starts_with(plain_text(node.tag[0]), "-")) {
                // A subsection named by its option.
                std::string body;
                for (const RoffNode& child : node.children) {
                    if (!body.empty()) body += ' ';
                    body += node_text(child);
                }
                item(node.tag, body);
            } else if (node.kind == NodeKind::PARAGRAPH) {
                // Names listed here go to result.named_only, not to the options, since a list of
                // names describes none of them.
                named_in_text(node);
                prose_.push_back(node_text(node));
            }
            // This stands apart from the chain above because a paragraph has already been taken
            // there as prose and may still head an option. The indented node is walked on the next
            // turn as well, which finds options nested in it.
            if (node.kind == NodeKind::PARAGRAPH && i + 1 < nodes.size() && nodes[i + 1].kind == NodeKind::INDENT &&
                       !node.lines.empty() && node.lines.size() <= 4 && starts_with(plain_text(node.lines[0]), "-")) {
                // An option line followed by its indented description.
                item(node.lines, node_text(nodes[i + 1]));
            }
            walk(node.children);
        }
    }

    // The options a text names in bold (-c and -p ...), as a last resort
    // for a page that describes them in prose only.
    void bold_in_text(const std::vector<RoffNode>& nodes) {
        for (const RoffNode& node : nodes) {
            for (const TextLine& line : node.lines) {
                for (std::size_t r = 0; r < line.size(); ++r) {
                    if (line[r].font != Font::BOLD) continue;
                    std::string name = line[r].text;
                    trim_punctuation(name);
                    // A name already in index_ is skipped, so the first mention of an option is
                    // the one that may give its value.
                    if (!starts_with(name, "-") || !valid_name(name) || index_.count(name)) continue;
                    PageOption o;
                    o.names.push_back(name);
                    // -x file: an italic word right after it is its value.
                    if (r + 2 < line.size() && line[r + 1].text == " " && line[r + 2].font == Font::ITALIC) {
                        bool optional = false;
                        o.value = clean_value(line[r + 2].text, optional);
                        // The kind is set here because finish is not called: there is no
                        // description to search for choices.
                        o.kind = value_kind(o.value);
                    }
                    add(std::move(o));
                }
            }
            bold_in_text(node.children);
        }
    }

    // Values listed outside the option's own text, in a paragraph that
    // names its value ("The WHEN argument defaults to 'always' and can also
    // be 'auto' or 'never'"): for a value name that says nothing else.
    void choices_from_prose() {
        // Must run after the walk, when prose_ is full, as the paragraph may come later than the
        // option. Only upper-case names of three characters or more qualify, because N or file
        // would turn up by chance in any text. WHEN qualifies; FILE does not, its kind being FILE.
        for (PageOption& o : result.options) {
            if (o.value.size() < 3 || !o.choices.empty() || upper(o.value) != o.value || o.kind != ValueKind::TEXT) continue;
            for (const std::string& text : prose_) {
                std::size_t at = text.find(o.value);
                if (at == std::string::npos) continue;
                // WHEN inside WHENEVER does not count. Only the first occurrence in each paragraph
                // is tested.
                bool whole = (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]))) &&
                             (at + o.value.size() >= text.size() ||
                              !std::isalnum(static_cast<unsigned char>(text[at + o.value.size()])));
                if (!whole) continue;
                o.choices = listed_in_description(text, o.value);
                if (!o.choices.empty()) break;
            }
        }
    }

    // Takes an option from a synopsis tag. It has no description, so its choices can come only
    // from the tag itself, as in "--sort=size|time".
    void add_tag(const TextLine& tag) {
        PageOption option;
        if (!parse_option_tag(tag, option)) return;
        finish(option);
        add(std::move(option));
    }

private:
    // The text after the first gap of two blanks, or after " - ": the
    // description a hanging paragraph gives on its first line.
    static std::string after_gap(const std::string& text) {
        std::size_t gap = text.find("  ");
        std::size_t dash = text.find(" - ");
        // npos is the largest value of its type, so the smaller of the two is the mark that was
        // found when only one was. In "-q - quiet" the dash is at 2, and the skip below leads to
        // "quiet".
        std::size_t at = std::min(gap, dash);
        if (at == std::string::npos) return "";
        std::size_t start = text.find_first_not_of(" -", at);
        return start == std::string::npos ? "" : text.substr(start);
    }

    // A list of long option names in a paragraph's text: --a, --b, --c.
    void named_in_text(const RoffNode& paragraph) {
        std::string text;
        // The blank after each line keeps words of neighbouring lines apart and lets the loop
        // below finish the last word.
        for (const TextLine& line : paragraph.lines) text += plain_text(line) + " ";
        std::vector<std::string> names;
        std::string word;
        for (char c : text) {
            if (c == ' ' || c == ',' || c == '\t') {
                // The dot that ends the sentence is no part of the last name: "--help." is taken
                // as --help.
                if (word.size() > 3 && word.back() == '.') word.pop_back();
                if (starts_with(word, "--") && valid_name(word)) names.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        // Three names make a list; fewer count after "flags ...:" or
        // "options ...:" ("These flags are available to all commands: --help.").
        std::string l = lower(text);
        // The word must begin before the first colon. "These options are available: --help,
        // --version." is therefore accepted with two names, while "see --help" is not accepted
        // with one.
        std::size_t colon = l.find(':');
        bool introduced = colon != std::string::npos &&
                          (l.rfind("flags", colon) != std::string::npos || l.rfind("options", colon) != std::string::npos);
        if (names.size() < 3 && !(introduced && !names.empty())) return;
        for (const std::string& n : names) {
            if (std::find(result.named_only.begin(), result.named_only.end(), n) == result.named_only.end())
                result.named_only.push_back(n);
        }
    }

    // Settles what depends on both tag and description. Choices written in the tag come before
    // those the description lists, and only an option without a value is checked for being
    // repeatable.
    void finish(PageOption& option) {
        if (!option.value.empty()) {
            option.kind = value_kind(option.value);
            if (option.choices.empty()) option.choices = listed_in_description(option.description, option.value);
            // Listed words outweigh the kind guessed from the name: LEVEL alone is a number, but
            // "LEVEL is 'low' or 'high'" makes it text with two choices.
            if (!option.choices.empty()) option.kind = ValueKind::TEXT;
        } else {
            option.repeatable = says_repeatable(option.description);
        }
    }

    // Stores the option, or merges it into the earlier entry that shares one of its names. The
    // earlier entry keeps what it has; a later one adds new names and fills in an empty value,
    // choices or description. The merge is made with the first shared name found, and
    // result.merged counts it.
    void add(PageOption option) {
        for (const std::string& n : option.names) {
            auto it = index_.find(n);
            if (it == index_.end()) continue;
            PageOption& first = result.options[it->second];
            for (const std::string& m : option.names) {
                if (std::find(first.names.begin(), first.names.end(), m) == first.names.end()) {
                    first.names.push_back(m);
                    index_[m] = it->second;
                }
            }
            if (first.value.empty() && !option.value.empty()) {
                first.value = option.value;
                first.value_optional = option.value_optional;
                // The kind comes along with the value it was worked out from, never on its own.
                first.kind = option.kind;
            }
            if (first.choices.empty()) first.choices = option.choices;
            if (first.description.empty()) first.description = option.description;
            ++result.merged;
            return;
        }
        // The size before push_back is the position the option is about to take, so the names are
        // indexed first.
        for (const std::string& n : option.names) index_[n] = result.options.size();
        result.options.push_back(std::move(option));
    }

    // Each option name with its position in result.options. Positions stay right when the vector
    // grows, where pointers into it would not.
    std::map<std::string, std::size_t> index_;
    std::vector<std::string> prose_;  // the text of the paragraphs outside items
};

// A word of the SYNOPSIS that names an argument: FILE, file, <file>.
bool argument_word(const Word& w, std::string& name) {
    // Closing brackets are looked for twice: "[FILE]..." loses its opening bracket, then the dots,
    // and only then shows the closing bracket they hid, leaving FILE.
    std::string t = w.text;
    while (!t.empty() && (t.front() == '[' || t.front() == '{' || t.front() == '(')) t.erase(0, 1);
    while (!t.empty() && (t.back() == ']' || t.back() == '}' || t.back() == ')' || t.back() == ',' || t.back() == '|'))
        t.pop_back();
    while (t.size() >= 3 && t.compare(t.size() - 3, 3, "...") == 0) t.resize(t.size() - 3);
    while (!t.empty() && t.back() == ']') t.pop_back();
    if (t.size() >= 2 && t.front() == '<' && t.back() == '>') t = t.substr(1, t.size() - 2);
    if (t.empty() || !std::isalpha(static_cast<unsigned char>(t[0]))) return false;
    for (char c : t) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    }
    bool caps = upper(t) == t;
    // A plain lower-case word without italics or angle brackets is something to type as it stands,
    // such as a subcommand, and names no argument.
    if (!(w.italic || caps || w.text.find('<') != std::string::npos)) return false;
    // "[OPTION]..." stands for the options as a whole. Comparing in upper case also catches an
    // italic "options".
    std::string u = upper(t);
    if (u == "OPTION" || u == "OPTIONS" || u == "FLAGS" || u == "FLAG" || u == "SWITCHES") return false;
    name = t;
    return true;
}

// Reads a synopsis for two results: the positional arguments of one form go to out, and the
// options of all forms go to option_tags, which extract_options uses only if the rest of the page
// gives no option.
void synopsis_arguments(const RoffNode& section, const std::string& command, const std::string& page_name,
                        PageOptions& out, std::vector<TextLine>& option_tags) {
    // The lines of the SYNOPSIS, each a list of words; a form begins at a
    // line whose first word is a name of the command.
    std::vector<std::vector<Word>> lines;
    // Depth first, in the page's order.
    std::function<void(const RoffNode&)> gather = [&](const RoffNode& node) {
        if (node.kind == NodeKind::ITEM) {
            for (const TextLine& t : node.tag) lines.push_back(words_of(t));
        }
        for (const TextLine& t : node.lines) lines.push_back(words_of(t));
        for (const RoffNode& c : node.children) gather(c);
    };
    for (const RoffNode& c : section.children) gather(c);
    struct Form {
        std::string name;         // the word it begins with
        std::vector<Word> words;  // those after it
    };
    std::vector<Form> forms;
    for (auto& words : lines) {
        if (words.empty()) continue;
        // A bold first word also begins a form, which separates the forms of a page that covers
        // several commands. A bold option or bracket at the start of a line continues the form
        // before it.
        bool starts = words[0].text == command || words[0].text == page_name ||
                      (words[0].bold && !starts_with(words[0].text, "-") && !starts_with(words[0].text, "["));
        // Lines before any command name make a form with an empty name; later lines without a name
        // are joined to the form before them, so a synopsis broken over several lines is read as
        // one.
        if (starts || forms.empty()) {
            forms.push_back(Form{starts ? words[0].text : "", std::vector<Word>(words.begin() + (starts ? 1 : 0), words.end())});
        } else {
            forms.back().words.insert(forms.back().words.end(), words.begin(), words.end());
        }
    }
    if (forms.empty()) return;
    // The command's own form, else the first.
    std::size_t chosen = 0;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        if (forms[i].name == command) {
            chosen = i;
            break;
        }
    }
    // The options every form shows, each with the value word after it, as
    // tags of their own.
    for (const Form& f : forms) {
        const std::vector<Word>& w = f.words;
        for (std::size_t i = 0; i < w.size(); ++i) {
            std::string name = w[i].text;
            while (!name.empty() && (name.front() == '[' || name.front() == '{')) name.erase(0, 1);
            if (!starts_with(name, "-")) continue;
            // This must be read before the brackets are stripped. In "[-v] FILE" the option is
            // closed and FILE is not its value; in "[-o FILE]" it is still open and takes FILE.
            bool closed = name.find(']') != std::string::npos;
            while (!name.empty() && (name.back() == ']' || name.back() == '}' || name.back() == '|')) name.pop_back();
            // The tag is given the fonts of an ordinary option tag, a bold name and an italic
            // value, because parse_option_tag tells values from literal words by font.
            TextLine tag{Run{Font::BOLD, name}};
            if (i + 1 < w.size() && !closed && !starts_with(w[i + 1].text, "-") && !starts_with(w[i + 1].text, "[") &&
                (w[i + 1].italic || upper(w[i + 1].text) == w[i + 1].text)) {
                std::string v = w[i + 1].text;
                while (!v.empty() && (v.back() == ']' || v.back() == '}')) v.pop_back();
                tag.push_back(Run{Font::ROMAN, " "});
                tag.push_back(Run{Font::ITALIC, v});
            }
            option_tags.push_back(std::move(tag));
        }
    }
    const std::vector<Word>& form = forms[chosen].words;
    // The bracket depth carries over from word to word. In "[-o FILE] SRC DEST..." the first word
    // opens an option group, FILE is passed over as part of it, SRC becomes an argument and DEST a
    // repeated one.
    int depth = 0;
    bool option_group = false;   // the bracket being read begins with an option
    bool after_option = false;   // the word before was an option, whose value this may be
    for (std::size_t i = 0; i < form.size(); ++i) {
        const Word& w = form[i];
        const std::string& t = w.text;
        int opens = static_cast<int>(std::count(t.begin(), t.end(), '[') + std::count(t.begin(), t.end(), '{'));
        int closes = static_cast<int>(std::count(t.begin(), t.end(), ']') + std::count(t.begin(), t.end(), '}'));
        std::string bare = t;
        while (!bare.empty() && (bare.front() == '[' || bare.front() == '{')) bare.erase(0, 1);
        // Only the outermost bracket decides, so a nested one, as in "[-o [FILE]]", stays within
        // the option's group. When the bracket stands alone, the next word is looked at instead.
        if (opens > 0 && depth == 0) option_group = starts_with(bare, "-") || (bare.empty() && i + 1 < form.size() && starts_with(form[i + 1].text, "-"));
        // The word's own brackets count, since "[FILE]" opens and closes in one word and depth is
        // 0 both before and after it.
        bool in_group = depth + opens > 0;
        if (starts_with(bare, "-")) {
            after_option = true;
        } else if (t == "|" || bare == "|") {
            after_option = false;
        } else if (!(in_group && option_group) && !after_option) {
            std::string name;
            if (argument_word(w, name) && out.arguments.size() < ARGUMENTS_MAX) {
                // The dots may also stand as a word of their own, as in "FILE ...".
                bool repeated = t.find("...") != std::string::npos ||
                                (i + 1 < form.size() && starts_with(form[i + 1].text, "..."));
                bool known = false;
                // A name shown twice in the form is one argument that may be repeated, not two
                // arguments.
                for (PageArgument& a : out.arguments) {
                    if (a.name == name) {
                        a.repeated = true;
                        known = true;
                    }
                }
                if (!known) out.arguments.push_back(PageArgument{name, repeated, in_group});
            }
        } else {
            after_option = false;
        }
        if (!starts_with(bare, "-")) after_option = false;
        depth += opens - closes;
        // A closing bracket too many must not take the depth below 0, or the next opening one
        // would not be seen as outermost.
        if (depth < 0) depth = 0;
        if (depth == 0) option_group = false;
    }
}

}  // namespace

// Sorts the words of a tag into names, one value and stray words. "-o, --output=FILE" gives the
// name -o once its comma is off, then --output and the value FILE from the part after the cut. A
// tag whose first real word is no option is refused, and an option passed in empty then stays
// empty.
bool parse_option_tag(const TextLine& tag, PageOption& option) {
    std::vector<Word> words = words_of(tag);
    bool last_was_name = false;
    int stray = 0;  // words that are neither names nor values
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string t = words[i].text;
        trim_punctuation(t);
        if (t.empty() || t == "or" || t == "|") continue;
        // {-f|--file}: alternatives in braces.
        if (t.front() == '{' && t.back() == '}' && t.find('|') != std::string::npos) t = t.substr(1, t.size() - 2);
        // With an equals sign the bars belong to the value: "--color=always|never" is left to the
        // code below, where it gives two choices, while "-f|--file" is split into two names here.
        if (starts_with(t, "-") && t.size() > 1 && t.find('|') != std::string::npos && t.find('=') == std::string::npos) {
            std::size_t start = 0;
            while (start < t.size()) {
                std::size_t bar = t.find('|', start);
                std::string n = t.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
                if (valid_name(n)) option.names.push_back(n);
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
            last_was_name = true;
            continue;
        }
        if (starts_with(t, "-") && t.size() > 1 && t[1] != ' ') {
            // The name runs up to =, [ or <; --[no-]name is name.
            std::string n = t;
            std::size_t no = n.find("[no-]");
            // This has to come before the cut: "--[no-]color" would otherwise be cut at its
            // bracket down to "--", which is no name.
            if (no != std::string::npos) n.erase(no, 5);
            std::size_t cut = n.find_first_of("=[<");
            std::string rest;
            if (cut != std::string::npos && cut > 1) {
                rest = n.substr(cut);
                n.resize(cut);
            }
            if (!valid_name(n)) {
                // As the first name, an unfit word means that this is no option tag. After a good
                // name it only ends the reading, and what was read is kept.
                if (option.names.empty()) return false;
                ++stray;
                break;
            }
            if (std::find(option.names.begin(), option.names.end(), n) == option.names.end()) option.names.push_back(n);
            // The first value found stays: "-o FILE, --output=NAME" keeps FILE.
            if (!rest.empty() && option.value.empty()) {
                // The bracket tells an optional value from a required one: "--color[=WHEN]" gives
                // the rest "[=WHEN]", hence WHEN and optional, while "--color=WHEN" gives a
                // required one.
                bool optional = starts_with(rest, "[");
                std::string v = clean_value(rest, optional);
                std::vector<std::string> listed = listed_in_value(v);
                if (!v.empty()) {
                    option.value = v;
                    option.value_optional = optional;
                    option.choices = listed;
                }
            }
            last_was_name = true;
            continue;
        }
        if (option.names.empty()) return false;
        // The word after a name is its value: -C DIR, -o <file>, -b bind_address.
        bool has_letter = std::any_of(t.begin(), t.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
        // Only the word right after a name can be its value, and a bold word that is not italic
        // cannot, being literal text.
        if (last_was_name && option.value.empty() && has_letter && (words[i].italic || !words[i].bold)) {
            bool optional = starts_with(t, "[");
            std::string v = clean_value(t, optional);
            if (!v.empty() && v != "...") {
                option.value = v;
                option.value_optional = optional;
                option.choices = listed_in_value(v);
            }
            last_was_name = false;
            continue;
        }
        last_was_name = false;
        // One stray word is passed over, as another name may follow it. The second ends the
        // reading, so that dashes in running text further on are not taken as names.
        if (++stray > 1) break;
    }
    return !option.names.empty();
}

// The first name made of one dash and one character, such as -v, or "" when there is none.
std::string short_name(const PageOption& option) {
    for (const std::string& n : option.names) {
        if (n.size() == 2 && n[0] == '-' && n[1] != '-') return n;
    }
    return "";
}

std::string long_name(const PageOption& option) {
    for (const std::string& n : option.names) {
        // The test is length alone, so a single-dash name such as -name counts as long too.
        if (n.size() > 2) return n;
    }
    return "";
}

// Reads the page in one pass over its sections, then fills what is missing. out refers to the
// extractor's own result, so the arguments and summary set here and the options found by walk end
// up in the same object.
PageOptions extract_options(const RoffDocument& page, const std::string& command) {
    Extractor extractor;
    PageOptions& out = extractor.result;
    out.command = command.empty() ? page.name : command;
    std::vector<TextLine> synopsis_options;
    for (const RoffNode& section : page.sections) {
        std::string title = section_title(section);
        if (title == "NAME") {
            std::string text = node_text(section);
            // The first " - " divides the name from the summary: "ls - list files" gives "list
            // files". Without it the summary is left as it was.
            std::size_t dash = text.find(" - ");
            if (dash != std::string::npos) out.summary = text.substr(dash + 3);
            continue;
        }
        if (title == "SYNOPSIS" || title == "SYNTAX" || title == "USAGE") {
            // Once a synopsis has given arguments, later ones are not read. One that gave none may
            // still have left its options in synopsis_options.
            if (out.arguments.empty()) synopsis_arguments(section, out.command, page.name, out, synopsis_options);
            continue;
        }
        if (section_without_options(title)) continue;
        extractor.walk(section.children);
    }
    // All sections must have been walked by now, because the paragraph that lists a value's
    // choices may stand far from the option.
    extractor.choices_from_prose();
    // A page without items for its options: those its SYNOPSIS shows, else
    // those its text names in bold.
    if (out.options.empty()) {
        for (const TextLine& tag : synopsis_options) extractor.add_tag(tag);
    }
    if (out.options.empty()) {
        for (const RoffNode& section : page.sections) {
            std::string title = section_title(section);
            // Bold names are looked for only where a page describes its own options, since other
            // sections may mention those of other commands.
            if (title.find("OPTION") != std::string::npos || title == "DESCRIPTION") extractor.bold_in_text(section.children);
        }
    }
    // The move is needed to avoid a copy: result is a member of a local object, not a local
    // variable that would be moved on return by itself.
    return std::move(extractor.result);
}

// Completes a page that only names some options, taking their descriptions from another page. A
// name that described does not have adds nothing and stays in named_only.
void add_named_options(PageOptions& page, const PageOptions& described) {
    for (const std::string& name : page.named_only) {
        bool known = false;
        for (const PageOption& o : page.options) {
            if (std::find(o.names.begin(), o.names.end(), name) != o.names.end()) known = true;
        }
        if (known) continue;
        for (const PageOption& o : described.options) {
            if (std::find(o.names.begin(), o.names.end(), name) != o.names.end()) {
                // The whole option is copied with all its names, so a later entry of named_only
                // that is another name for it is found known and not added again.
                page.options.push_back(o);
                break;
            }
        }
    }
}
