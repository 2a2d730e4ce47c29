/*
 * Parses roff source, in man or mdoc macros, into a tree of containers and paragraphs whose lines
 * are runs, each in one font. parse_roff feeds the source to Parser, which joins continued lines,
 * drops skipped ones, expands text and acts on requests. Requests open and close containers on a
 * stack; emit puts finished runs at its top, where flags tell whether they are a title, a tag or
 * paragraph text. An included file passes through the same Parser with its state kept, so it
 * continues the page where it stood.
 */
#include "manual/roff_tree.h"

#include <cctype>
#include <cstring>
#include <map>

#include "manual/page_file.h"
#include "platform/locale_codec.h"

namespace {

constexpr int INCLUDE_DEPTH = 8;          // .so within .so, at most
constexpr int INCLUDE_COUNT = 64;         // .so files read for one page, at most
constexpr std::size_t NESTING_MAX = 64;   // containers open at once; deeper .RS and .Bl are ignored
constexpr int STRING_DEPTH = 4;           // \* within a defined string, at most

// The named characters of roff that a form can show, as plain text.
struct NamedChar {
    const char* name;
    const char* text;
};
// Keys stand without their \( or brackets. named_text looks here before it decodes a hex name, so
// \[u2010] gives a plain "-" and not the character U+2010.
const NamedChar NAMED_CHARS[] = {
    {"em", "--"}, {"en", "-"}, {"hy", "-"}, {"mi", "-"}, {"aq", "'"}, {"dq", "\""}, {"lq", "\""},
    {"rq", "\""}, {"oq", "'"}, {"cq", "'"}, {"bu", "*"}, {"co", "(C)"}, {"rg", "(R)"}, {"tm", "(TM)"},
    {"ga", "`"}, {"ti", "~"}, {"ha", "^"}, {"rs", "\\"}, {"sl", "/"}, {"ba", "|"}, {"or", "|"},
    {"lB", "["}, {"rB", "]"}, {"lC", "{"}, {"rC", "}"}, {"la", "<"}, {"ra", ">"}, {"Fo", "<<"},
    {"Fc", ">>"}, {"fo", "<"}, {"fc", ">"}, {"pl", "+"}, {"eq", "="}, {"mu", "x"}, {"di", "/"},
    {"+-", "+-"}, {"<=", "<="}, {">=", ">="}, {"!=", "!="}, {"->", "->"}, {"<-", "<-"}, {"sc", "S"},
    {"de", " degrees"}, {"ct", "c"}, {"Po", "L"}, {"Ye", "Y"}, {"Eu", "EUR"}, {"at", "@"}, {"sh", "#"},
    {"dd", "="}, {"dg", "+"}, {"ps", "P"}, {"OK", "v"}, {"aa", "'"}, {"ul", "_"}, {"ru", "_"}, {"bv", "|"},
    {"Sd", "d"}, {"ss", "ss"}, {"ae", "ae"}, {"AE", "AE"}, {"oe", "oe"}, {"OE", "OE"}, {"ff", "ff"},
    {"fi", "fi"}, {"fl", "fl"}, {"Fi", "ffi"}, {"Fl", "ffl"}, {"u2010", "-"}, {"u2011", "-"},
    {"u2013", "-"}, {"u2014", "--"}, {"u2018", "'"}, {"u2019", "'"}, {"u201C", "\""}, {"u201D", "\""},
};

const char* named_char(std::string_view name) {
    for (const NamedChar& c : NAMED_CHARS) {
        if (name == c.name) return c.text;
    }
    // A Unicode name (\[u00E9]) gives its character.
    return nullptr;
}

// The text a named character stands for ("" when unknown).
std::string named_text(std::string_view name) {
    if (const char* text = named_char(name)) return text;
    // A "u" and four to six hex digits: u00E9 runs through 0, 0, 14 and 14 * 16 + 9 = 233, which
    // is U+00E9. At most six digits are read, so cp cannot overflow. A composite name such as
    // u0041_0301 stops at the underscore and gives "".
    if (name.size() >= 5 && name[0] == 'u') {
        uint32_t cp = 0;
        for (char c : name.substr(1, 6)) {
            if (!std::isxdigit(static_cast<unsigned char>(c))) return "";
            cp = cp * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
        }
        // No NUL, surrogate or code point past Unicode's last.
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return "";
        std::string out;
        utf8_append(out, cp);
        return out;
    }
    return "";
}

// Adds text to a line, joining it to the last run when the font is the same: the "-" of \- and the
// "C" after it become one bold run "-C". Empty text adds no run, so a line that is empty() has
// nothing to show.
void put(TextLine& line, Font font, std::string_view text) {
    if (text.empty()) return;
    if (!line.empty() && line.back().font == font) {
        line.back().text += text;
    } else {
        line.push_back(Run{font, std::string(text)});
    }
}

// The font a name selects, out of the three kept here; bold italic counts as bold. An empty name
// or P goes back to the previous font, and an unknown name leaves the current one in place.
Font font_named(std::string_view name, Font current, Font previous) {
    if (name.empty() || name == "P") return previous;
    if (name == "B" || name == "CB" || name == "BI" || name == "3" || name == "4" || name == "SB") return Font::BOLD;
    if (name == "I" || name == "CI" || name == "2") return Font::ITALIC;
    if (name == "R" || name == "CR" || name == "CW" || name == "C" || name == "1" || name == "V" || name == "TT")
        return Font::ROMAN;
    return current;
}

// The name after an escape letter: one character, "(xx", or "[name]".
// Returns the position after it.
std::size_t escape_name(std::string_view s, std::size_t i, std::string& name) {
    name.clear();
    if (i >= s.size()) return i;
    // For \f(CW, i stands on the bracket: the name is CW and the position returned is i + 3, cut
    // to the length of the text if that ends early.
    if (s[i] == '(') {
        name.assign(s.substr(i + 1, 2));
        return std::min(s.size(), i + 3);
    }
    if (s[i] == '[') {
        std::size_t end = s.find(']', i + 1);
        // Without a closing bracket the rest of the text is the name.
        if (end == std::string_view::npos) end = s.size();
        name.assign(s.substr(i + 1, end - i - 1));
        return std::min(s.size(), end + 1);
    }
    name.assign(1, s[i]);
    return i + 1;
}

// Skips a delimited argument ('...'), as \h'1n' or \w'text' take.
std::size_t skip_delimited(std::string_view s, std::size_t i) {
    if (i >= s.size()) return i;
    char delim = s[i];
    // The first character is its own closer, whatever it is. With no second one the whole rest is
    // skipped.
    std::size_t end = s.find(delim, i + 1);
    return end == std::string_view::npos ? s.size() : end + 1;
}

// Whether a word is taken as a macro. mdoc_runs asks this of every word on a line, and macro()
// asks it of a request's name once the requests with their own handling have been tried.
bool is_mdoc_macro(std::string_view w) {
    static const char* const CALLABLE[] = {
        "Ad", "An", "Ap", "Aq", "Ar", "At", "Bc", "Bo", "Bq", "Brc", "Bro", "Brq", "Bsx", "Bx", "Cd", "Cm",
        "Dc", "Do", "Dq", "Dv", "Dx", "Ec", "Em", "Eo", "Er", "Ev", "Fa", "Fl", "Fn", "Fo", "Fc", "Fr", "Fx",
        "Ic", "Li", "Lk", "Mt", "Nm", "No", "Ns", "Nx", "Oc", "Oo", "Op", "Ox", "Pa", "Pc", "Pf", "Po", "Pq",
        "Qc", "Ql", "Qo", "Qq", "Sc", "So", "Sq", "St", "Sx", "Sy", "Ta", "Tn", "Ux", "Va", "Vt", "Xr", "Xo", "Xc",
    };
    for (const char* m : CALLABLE) {
        if (w == m) return true;
    }
    return false;
}

// Words that mdoc_runs sets without a blank before them, in roman, and without a dash when they
// follow Fl.
bool is_closing_punctuation(std::string_view w) {
    return w == "," || w == "." || w == ";" || w == ":" || w == ")" || w == "]" || w == "?" || w == "!" || w == "|";
}

// The state of one parse. feed() may be called again from within itself, for .so; take() closes
// the parse and moves the tree out, so it comes last.
class Parser {
public:
    explicit Parser(const IncludeReader& include) : include_(include) {
        // Strings that pages use without defining them, as \*(lq or \*R. A page's own .ds of the
        // same name replaces the entry.
        strings_["Aq"] = "'";
        strings_["lq"] = "\"";
        strings_["rq"] = "\"";
        strings_["R"] = "(R)";
        strings_["Tm"] = "(TM)";
    }

    void feed(std::string_view text, int depth) {
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // A line ending in a backslash goes on with the next one.
            std::string joined;
            // The joined line loses the backslash and the line break, so `.if n \{\` followed by
            // `.ds x y` is handled as `.if n \{.ds x y`. On the last line of the text there is
            // nothing to join, and the backslash stays.
            while (!line.empty() && line.back() == '\\' && !ends_in_escaped_backslash(line) && end < text.size()) {
                joined.append(line.substr(0, line.size() - 1));
                start = end + 1;
                end = text.find('\n', start);
                if (end == std::string_view::npos) end = text.size();
                line = text.substr(start, end - start);
                if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            }
            if (!joined.empty()) {
                joined.append(line);
                handle_line(joined, depth);
            } else {
                handle_line(line, depth);
            }
            start = end + 1;
        }
    }

    RoffDocument take() {
        close_paragraph();
        return std::move(doc_);
    }

private:
    static bool ends_in_escaped_backslash(std::string_view line) {
        // Counts the backslashes at the end. An even number is made of escaped pairs, so `a\\`
        // ends there, while the single one of `a\` asks for the next line.
        std::size_t n = 0;
        while (n < line.size() && line[line.size() - 1 - n] == '\\') ++n;
        return n % 2 == 0;
    }

    RoffNode* top() { return stack_.empty() ? nullptr : stack_.back(); }

    void close_paragraph() { paragraph_ = nullptr; }

    // Closes the items open at the top of the stack, stopping at an indent or list that holds
    // them, or at the section. A new item inside .RS therefore stays inside it. A tag still waited
    // for is given up.
    void pop_items() {
        while (stack_.size() > 1 && top()->kind == NodeKind::ITEM) stack_.pop_back();
        want_tag_ = false;
    }

    // Closes the innermost container of this kind and everything opened within it. With none open,
    // as for a stray .RE, the stack is left alone. Index 0, the section, is not looked at.
    void pop_through(NodeKind kind) {
        for (std::size_t i = stack_.size(); i > 1; --i) {
            if (stack_[i - 1]->kind == kind) {
                stack_.resize(i - 1);
                return;
            }
        }
    }

    bool has_open(NodeKind kind) const {
        for (std::size_t i = 1; i < stack_.size(); ++i) {
            if (stack_[i]->kind == kind) return true;
        }
        return false;
    }

    // Opens a container as the last child of the top one. It returns nullptr before the first
    // section or when the nesting is full, so callers must test the result before they fill in a
    // tag or wait for one.
    RoffNode* push(NodeKind kind, const std::string& macro) {
        // This comes before the child is added: paragraph_ points at an element of the same
        // children, which may move when they grow. It also makes later text start a new paragraph.
        close_paragraph();
        RoffNode* parent = top();
        if (!parent || stack_.size() >= NESTING_MAX) return nullptr;
        parent->children.push_back(RoffNode{kind, macro, {}, {}, {}});
        stack_.push_back(&parent->children.back());
        return stack_.back();
    }

    void new_section(const std::string& macro, std::vector<std::string> args, bool sub) {
        close_paragraph();
        want_tag_ = false;
        in_xo_ = false;
        TextLine title;
        Font f = Font::ROMAN, prev = Font::ROMAN;
        // The arguments are joined by blanks, so `.SH SEE ALSO` and `.SH "SEE ALSO"` give the same
        // title. A font set in one argument lasts into the next, but not into the text after the
        // heading.
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (i > 0) put(title, Font::ROMAN, " ");
            expand(args[i], title, f, prev, 0);
        }
        // A subsection goes under the current section, whatever was open in it. One that comes
        // before the first section takes the other branch and becomes a section itself.
        if (sub && !stack_.empty()) {
            RoffNode* sec = stack_.front();
            // The stack is emptied before a child is added, so that it holds no pointer to an
            // earlier subsection that may move.
            stack_.clear();
            stack_.push_back(sec);
            sec->children.push_back(RoffNode{NodeKind::SECTION, macro, {title}, {}, {}});
            stack_.push_back(&sec->children.back());
        } else {
            doc_.sections.push_back(RoffNode{NodeKind::SECTION, macro, {title}, {}, {}});
            stack_.assign(1, &doc_.sections.back());
        }
        // Without arguments the title comes from the next line that has text; emit puts it in
        // place of the empty one stored here.
        want_title_ = args.empty();
    }

    // A line of text, as runs, where the parser stands: the title that a
    // bare .SH waits for, the tag that .TP waits for, a .Xo tag going on, or
    // the paragraph.
    void emit(TextLine line) {
        // A line that expands to nothing, such as `\&` alone, must not use up the title or tag
        // that is waited for.
        if (line.empty()) return;
        RoffNode* t = top();
        // Text before the first section has no place in the tree and is dropped.
        if (!t) return;
        if (want_title_ && t->kind == NodeKind::SECTION) {
            t->tag.assign(1, std::move(line));
            want_title_ = false;
            return;
        }
        if (want_tag_ && t->kind == NodeKind::ITEM) {
            t->tag.push_back(std::move(line));
            want_tag_ = false;
            return;
        }
        // Between Xo and Xc further lines extend the same tag line, with a blank between them.
        // Without this the rest of a long option tag would land in its description.
        if (in_xo_ && t->kind == NodeKind::ITEM) {
            if (t->tag.empty()) t->tag.emplace_back();
            TextLine& last = t->tag.back();
            if (!last.empty()) put(last, Font::ROMAN, " ");
            for (Run& r : line) put(last, r.font, r.text);
            return;
        }
        if (!paragraph_) {
            t->children.push_back(RoffNode{NodeKind::PARAGRAPH, "", {}, {}, {}});
            paragraph_ = &t->children.back();
        }
        paragraph_->lines.push_back(std::move(line));
    }

    // Inline escapes and fonts of a text into runs.
    void expand(std::string_view s, TextLine& out, Font& font, Font& prev, int depth) {
        std::string name;
        std::size_t i = 0;
        while (i < s.size()) {
            char c = s[i];
            if (c != '\\') {
                // Plain text is copied in one piece up to the next escape.
                std::size_t next = s.find('\\', i);
                if (next == std::string_view::npos) next = s.size();
                put(out, font, s.substr(i, next - i));
                i = next;
                continue;
            }
            if (i + 1 >= s.size()) break;
            char e = s[i + 1];
            i += 2;
            switch (e) {
            case 'f': {
                i = escape_name(s, i, name);
                // The new font is worked out before prev is overwritten, because \fP needs the old
                // prev. From roman, \fB gives bold with prev roman; \fP then gives roman with prev
                // bold, so the two change places.
                Font next = font_named(name, font, prev);
                prev = font;
                font = next;
                break;
            }
            case '-': put(out, font, "-"); break;
            case 'e': case '\\': case 'E': put(out, font, "\\"); break;
            // These add no text here, and the two characters already stepped over are the whole
            // escape.
            case '&': case ')': case '|': case '^': case ',': case '/': case ':': case '%': case 'c':
            case '{': case '}': case 'd': case 'u': case 'r': case 'p': case 'a': case 'z':
                break;
            case ' ': case '~': case '0': put(out, font, " "); break;
            case 't': put(out, font, " "); break;
            // Ends the whole expansion, so whatever follows on the line is dropped.
            case '"': case '#': return;  // a comment to the end of the line
            case '(': case '[': case 'C': {
                if (e == 'C') {
                    std::size_t end = skip_delimited(s, i);
                    name.clear();
                    // For \C'em' the quotes lie at i and end - 1, so the name has end - i - 2
                    // characters. The test keeps that difference from wrapping when the escape
                    // ends the text.
                    if (end >= i + 2) name.assign(s.substr(i + 1, end - i - 2));
                    i = end;
                } else {
                    // i is already past the bracket, and escape_name needs it to tell the two
                    // forms apart, hence the step back.
                    i = escape_name(s, i - 1, name);
                }
                put(out, font, named_text(name));
                break;
            }
            case '*': {
                i = escape_name(s, i, name);
                auto it = strings_.find(name);
                // The depth stops a string that refers to itself: a \* met at the fourth level
                // adds nothing. A font changed inside the string stays in force after it, since
                // font and prev are passed on by reference.
                if (it != strings_.end() && depth < STRING_DEPTH) {
                    std::string value = it->second;
                    expand(value, out, font, prev, depth + 1);
                }
                break;
            }
            case 'n': {
                if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
                i = escape_name(s, i, name);
                // The register .g reads as 1, in line with condition(), which takes an expression
                // that mentions it as true. Other registers leave no text.
                if (name == ".g") put(out, font, "1");
                break;
            }
            // Size changes: \s0, \s-2, \s+1, \s(10, \s[12] and \s'12'. The sign and number are
            // stepped over so that they do not turn up as text.
            case 's': {
                if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
                if (i < s.size() && (s[i] == '(' || s[i] == '[' || s[i] == '\'')) {
                    if (s[i] == '(') {
                        i = std::min(s.size(), i + 3);
                    } else if (s[i] == '[') {
                        i = escape_name(s, i, name);
                    } else {
                        i = skip_delimited(s, i);
                    }
                } else {
                    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
                }
                break;
            }
            // These take an argument between delimiters. It is skipped along with the letter, or
            // the 1n of \h'1n' would be read as words of the page.
            case 'h': case 'v': case 'w': case 'o': case 'l': case 'L': case 'D': case 'X': case 'Z':
            case 'N': case 'R': case 'A': case 'B': case 'b': case 'x': case 'S': case 'H':
                i = skip_delimited(s, i);
                break;
            // These take a name, as \m[red] does, which is read past and dropped.
            case 'k': case 'g': case 'm': case 'M': case 'Y': case 'V': case 'F': case 'O': case '$':
                i = escape_name(s, i, name);
                break;
            default: {
                // Any other character stands for itself.
                put(out, font, std::string_view(&s[i - 1], 1));
            }
            }
        }
    }

    // The arguments of a macro line, roff's way: blanks between them,
    // double quotes around one with blanks ("" inside giving a quote).
    static std::vector<std::string> split_arguments(std::string_view s) {
        std::vector<std::string> args;
        std::size_t i = 0;
        while (i < s.size()) {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
            if (i >= s.size()) break;
            if (s.substr(i, 2) == "\\\"") break;
            std::string arg;
            // An argument `"a ""b"" c"` becomes a "b" c. An empty pair of quotes still gives an
            // argument, an empty one, which keeps the places of those after it; .IP and the
            // alternating font macros depend on that.
            if (s[i] == '"') {
                ++i;
                while (i < s.size()) {
                    if (s[i] == '"') {
                        if (i + 1 < s.size() && s[i + 1] == '"') {
                            arg += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (s[i] == '\\' && i + 1 < s.size()) {
                        arg += s.substr(i, 2);
                        i += 2;
                        continue;
                    }
                    arg += s[i++];
                }
            } else {
                while (i < s.size() && s[i] != ' ' && s[i] != '\t') {
                    if (s[i] == '\\' && i + 1 < s.size()) {
                        if (s[i + 1] == '"') {
                            // A comment in the middle of a word ends the line, but the word read
                            // so far is still added.
                            i = s.size();
                            break;
                        }
                        arg += s.substr(i, 2);
                        i += 2;
                        continue;
                    }
                    arg += s[i++];
                }
            }
            args.push_back(std::move(arg));
        }
        return args;
    }

    // Expands a macro argument with fonts of its own, starting from base. Font escapes in it
    // change neither font_ nor the arguments that follow.
    TextLine runs_of(const std::string& text, Font base) {
        TextLine line;
        Font f = base, prev = base;
        expand(text, line, f, prev, 0);
        return line;
    }

    // .B, .I and the macros that alternate two fonts over their arguments.
    TextLine font_macro(const std::string& name, const std::vector<std::string>& args) {
        TextLine line;
        auto font_of = [](char c) { return c == 'B' ? Font::BOLD : c == 'I' ? Font::ITALIC : Font::ROMAN; };
        // These set their arguments in one font with blanks between them: `.B a b` gives "a b".
        if (name.size() == 1 || name == "SM" || name == "SB") {
            Font base = name == "SM" ? Font::ROMAN : font_of(name == "SB" ? 'B' : name[0]);
            for (std::size_t i = 0; i < args.size(); ++i) {
                if (i > 0) put(line, base, " ");
                for (Run& r : runs_of(args[i], base)) put(line, r.font, r.text);
            }
            return line;
        }
        // The two letters of the name take turns and no blank is put between the arguments, so
        // `.BI \-C " DIR"` gives "-C" in bold and " DIR" in italic. name must have two characters
        // here, as the names that macro() passes on to this loop do.
        for (std::size_t i = 0; i < args.size(); ++i) {
            Font base = font_of(name[i % 2]);
            for (Run& r : runs_of(args[i], base)) put(line, r.font, r.text);
        }
        return line;
    }

    // The words of an mdoc line (macros and their arguments) as runs.
    TextLine mdoc_runs(const std::vector<std::string>& words) {
        TextLine line;
        Font font = Font::ROMAN;
        bool space = false;      // a blank before the next word
        bool flag = false;       // within Fl: each word gets a dash
        bool empty_macro = false;  // the last macro has had no argument yet
        std::string macro;
        std::vector<std::string> closers;  // what Op, Dq, ... close at the end of the line
        auto word = [&](Font f, std::string_view text) {
            if (space && !is_closing_punctuation(text)) put(line, Font::ROMAN, " ");
            put(line, f, text);
            space = true;
        };
        // Some macros stand for something when no argument follows: a bare Fl is a dash, Ar is
        // "file ..." and Nm is the name the page gave first. This runs when the next macro or the
        // end of the line shows that nothing came.
        auto end_macro = [&] {
            if (!empty_macro) return;
            empty_macro = false;
            if (macro == "Fl") word(Font::BOLD, "-");
            else if (macro == "Ar") word(Font::ITALIC, "file ...");
            else if (macro == "Nm") word(Font::BOLD, mdoc_name_);
        };
        for (const std::string& w : words) {
            if (is_mdoc_macro(w)) {
                // Must come before macro is replaced, as it prints the default of the macro that
                // just ended.
                end_macro();
                macro = w;
                flag = w == "Fl";
                empty_macro = w == "Fl" || w == "Ar" || w == "Nm";
                if (w == "Fl" || w == "Cm" || w == "Ic" || w == "Nm" || w == "Sy") font = Font::BOLD;
                else if (w == "Ar" || w == "Em" || w == "Pa" || w == "Va" || w == "Fa") font = Font::ITALIC;
                else font = Font::ROMAN;
                // Drops the blank that the last word asked for, so the next word joins on to it.
                if (w == "Ns" || w == "Ap") space = false;
                if (w == "Ap") word(Font::ROMAN, "'"), space = false;
                const char* open = nullptr;
                const char* close = nullptr;
                if (w == "Op" || w == "Bq") open = "[", close = "]";
                else if (w == "Dq" || w == "Qq") open = "\"", close = "\"";
                else if (w == "Sq" || w == "Ql") open = "'", close = "'";
                else if (w == "Pq") open = "(", close = ")";
                else if (w == "Brq") open = "{", close = "}";
                else if (w == "Aq") open = "<", close = ">";
                else if (w == "Oo" || w == "Bo") word(Font::ROMAN, "["), space = false;
                else if (w == "Oc" || w == "Bc") space = false, word(Font::ROMAN, "]");
                else if (w == "Do" || w == "Qo") word(Font::ROMAN, "\""), space = false;
                else if (w == "Dc" || w == "Qc") space = false, word(Font::ROMAN, "\"");
                else if (w == "Po") word(Font::ROMAN, "("), space = false;
                else if (w == "Pc") space = false, word(Font::ROMAN, ")");
                // The bracket or quote closes at the end of the line, unlike that of Oo and Oc,
                // which are closed by a word of their own.
                if (open) {
                    word(Font::ROMAN, open);
                    space = false;
                    closers.emplace_back(close);
                }
                continue;
            }
            empty_macro = false;
            TextLine runs = runs_of(w, font);
            std::string text = plain_text(runs);
            // A dash goes before each word, so `Fl a , Fl b` gives "-a, -b"; punctuation falls
            // through to the plain case below and gets none. `Fl -help` gives "--help", as the
            // word brings the second dash.
            if (flag && !is_closing_punctuation(text)) {
                if (space) put(line, Font::ROMAN, " ");
                put(line, Font::BOLD, "-");
                for (Run& r : runs) put(line, Font::BOLD, r.text);
                space = true;
                continue;
            }
            // The section of a reference goes in brackets against the name: `Xr ls 1` gives
            // "ls(1)".
            if (macro == "Xr" && !line.empty() && !text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
                put(line, Font::ROMAN, "(" + text + ")");
                continue;
            }
            if (space && !is_closing_punctuation(text)) put(line, Font::ROMAN, " ");
            for (Run& r : runs) put(line, is_closing_punctuation(text) ? Font::ROMAN : r.font, r.text);
            space = !(text == "(" || text == "[");
        }
        end_macro();
        // Closed in reverse order, the innermost first: `Op Dq x` ends with the quote and then the
        // bracket.
        while (!closers.empty()) {
            put(line, Font::ROMAN, closers.back());
            closers.pop_back();
        }
        return line;
    }

    // Whether the condition of .if/.ie holds; `rest` is left at its body.
    bool condition(std::string_view& rest) {
        std::size_t i = 0;
        while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
        bool negate = false;
        if (i < rest.size() && rest[i] == '!') {
            negate = true;
            ++i;
        }
        bool result = false;
        if (i < rest.size()) {
            char c = rest[i];
            if (c == 'n' || c == 't' || c == 'e' || c == 'o' || c == 'v') {
                // The page is read as for a terminal, so n holds and t does not. o (an odd page)
                // holds as well; e and v do not.
                result = c == 'n' || c == 'o';
                ++i;
            } else if (c == '\'' || c == '"') {
                // 'a'b': equal strings.
                std::size_t mid = rest.find(c, i + 1);
                std::size_t end = mid == std::string_view::npos ? mid : rest.find(c, mid + 1);
                if (end == std::string_view::npos) {
                    i = rest.size();
                } else {
                    result = rest.substr(i + 1, mid - i - 1) == rest.substr(mid + 1, end - mid - 1);
                    i = end + 1;
                }
            } else if (c == 'd' || c == 'r' || c == 'c' || c == 'm' || c == 'F' || c == 'S') {
                ++i;
                while (i < rest.size() && (rest[i] == ' ')) ++i;
                while (i < rest.size() && rest[i] != ' ' && rest[i] != '\t') ++i;
            } else {
                // A number or an expression: \n(.g is groff's own register.
                std::size_t end = i;
                while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
                std::string_view expr = rest.substr(i, end - i);
                // The expression is not computed. One that mentions .g holds, and so does one that
                // starts with a digit from 1 to 9; 0 or another register does not.
                result = expr.find(".g") != std::string_view::npos ||
                         (!expr.empty() && expr[0] >= '1' && expr[0] <= '9');
                i = end;
            }
        }
        rest = rest.substr(std::min(i, rest.size()));
        return negate ? !result : result;
    }

    // The body of a conditional: run when it holds, else skipped, a \{
    // block over as many lines as its braces take.
    void conditional_body(std::string_view body, bool holds, int depth) {
        std::size_t i = 0;
        while (i < body.size() && (body[i] == ' ' || body[i] == '\t')) ++i;
        body = body.substr(i);
        bool block = body.substr(0, 2) == "\\{";
        if (!holds) {
            // What is left open on this line is the number of closing braces to wait for. If the
            // block closes on the same line the count is 0 and the next line is read as usual.
            if (block) skip_depth_ = brace_balance(body);
            return;
        }
        if (block) body = body.substr(2);
        while (!body.empty() && (body[0] == ' ' || body[0] == '\t')) body.remove_prefix(1);
        // The body is handled as a line of its own, so it may be text or another request, even a
        // further .if. When a block holds, its later lines arrive through feed() like any others,
        // and its closing \} adds no text.
        if (!body.empty()) handle_line(body, depth);
    }

    // Opening braces less closing ones. The character after a backslash is stepped over with it,
    // so the { in `\\{` is not counted.
    static int brace_balance(std::string_view s) {
        int n = 0;
        for (std::size_t i = 0; i + 1 < s.size(); ++i) {
            if (s[i] == '\\') {
                if (s[i + 1] == '{') ++n;
                if (s[i + 1] == '}') --n;
                ++i;
            }
        }
        return n;
    }

    void include(const std::string& name, int depth) {
        // Eight files may be nested and 64 read in all, which ends a page that includes itself.
        // Reaching either limit is reported through include_loop; having no reader is not.
        if (!include_ || depth >= INCLUDE_DEPTH || doc_.includes >= INCLUDE_COUNT) {
            doc_.include_loop = doc_.include_loop || depth >= INCLUDE_DEPTH || doc_.includes >= INCLUDE_COUNT;
            return;
        }
        std::optional<std::string> text = include_(name);
        if (!text) return;
        ++doc_.includes;
        included_bytes_ += text->size();
        // The sum covers the included files of the whole page. The one that passes the bound is
        // not parsed at all.
        if (included_bytes_ > 2 * PAGE_TEXT_BOUND) {
            doc_.include_loop = true;
            return;
        }
        // Stack, fonts and strings carry over, so an include can define strings for the page or
        // continue its open section.
        feed(*text, depth + 1);
    }

    void handle_line(std::string_view line, int depth) {
        // Looked at before the braces and the requests: the body of a macro definition is not run,
        // and braces in it must not count towards a skipped block.
        if (skipping_to_) {
            // The end is the request "." (blanks may stand between).
            if (!line.empty() && (line[0] == '.' || line[0] == '\'')) {
                std::size_t k = 1;
                while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
                if (k < line.size() && line[k] == '.') skipping_to_ = false;
            }
            return;
        }
        if (skip_depth_ > 0) {
            // Nested blocks are counted but their conditions are not judged. The line that brings
            // the count to 0 is itself dropped; reading goes on with the next.
            skip_depth_ += brace_balance(line);
            return;
        }
        if (line.empty()) {
            if (!want_tag_) close_paragraph();
            return;
        }
        if (line[0] != '.' && line[0] != '\'') {
            text_line(line);
            return;
        }
        std::size_t i = 1;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        std::string name(line.substr(i, end - i));
        std::string_view rest = line.substr(end);
        if (name.empty() || name.rfind("\\\"", 0) == 0 || name.rfind("\\#", 0) == 0) return;
        macro(name, rest, depth);
    }

    void text_line(std::string_view line) {
        TextLine runs;
        // A bare .B or .I applies to this one line. Its font changes are made on copies, so font_
        // is as before on the line after. Otherwise font_ and previous_font_ are passed
        // themselves, and an \fB left open in one text line lasts into the next.
        Font base = next_line_font_.value_or(font_);
        if (next_line_font_) {
            Font f = base, prev = base;
            expand(line, runs, f, prev, 0);
            next_line_font_.reset();
        } else {
            expand(line, runs, font_, previous_font_, 0);
        }
        emit(std::move(runs));
    }

    void macro(const std::string& name, std::string_view rest, int depth) {
        if (name == "if" || name == "ie") {
            bool holds = condition(rest);
            // Kept for the .el that follows as a request of its own. A plain .if leaves it
            // untouched.
            if (name == "ie") last_ie_ = holds;
            conditional_body(rest, holds, depth);
            return;
        }
        if (name == "el") {
            conditional_body(rest, !last_ie_, depth);
            return;
        }
        if (name == "de" || name == "de1" || name == "am" || name == "ig" || name == "dei" || name == "ami") {
            skipping_to_ = true;
            return;
        }
        std::vector<std::string> args = split_arguments(rest);
        if (name == "so") {
            if (!args.empty()) include(args[0], depth);
            return;
        }
        // Works on the raw rest and not on args, because the value runs to the end of the line
        // with its blanks. One leading quote is removed, so `.ds x "  a` keeps the two blanks
        // before the a.
        if (name == "ds" || name == "ds1") {
            std::size_t i = 0;
            while (i < rest.size() && rest[i] == ' ') ++i;
            std::size_t e = i;
            while (e < rest.size() && rest[e] != ' ' && rest[e] != '\t') ++e;
            std::string key(rest.substr(i, e - i));
            while (e < rest.size() && (rest[e] == ' ' || rest[e] == '\t')) ++e;
            std::string_view value = rest.substr(e);
            if (!value.empty() && value[0] == '"') value.remove_prefix(1);
            if (!key.empty()) strings_[key] = std::string(value);
            return;
        }
        if (name == "TH" || name == "Dt") {
            // The first title counts, so a page brought in by .so does not rename one that already
            // has a name. For .Dt it is put in lower case: LS becomes ls.
            if (!args.empty() && doc_.name.empty()) {
                doc_.name = plain_text(runs_of(args[0], Font::ROMAN));
                if (name == "Dt") {
                    for (char& c : doc_.name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
            }
            return;
        }
        if (name == "SH" || name == "Sh") return new_section("." + name, args, false);
        if (name == "SS" || name == "Ss") return new_section("." + name, args, true);
        if (name == "TP" || name == "TQ") {
            // Gives the open item one more tag line instead of starting a new item, so `-v` and
            // `--verbose` under .TP and .TQ share a description. With no item open it works as .TP
            // does.
            if (name == "TQ" && top() && top()->kind == NodeKind::ITEM) {
                close_paragraph();
                want_tag_ = true;
                return;
            }
            pop_items();
            if (push(NodeKind::ITEM, "." + name)) want_tag_ = true;
            return;
        }
        if (name == "IP") {
            // Without a tag, as in `.IP "" 4`, this is a further paragraph of the item that is
            // open, so the item must not be closed.
            if (args.empty() || plain_text(runs_of(args[0], Font::ROMAN)).empty()) {
                close_paragraph();
                return;
            }
            pop_items();
            if (RoffNode* item = push(NodeKind::ITEM, ".IP")) item->tag.push_back(runs_of(args[0], Font::ROMAN));
            return;
        }
        if (name == "HP") {
            // A hanging paragraph: its first line is often an option and
            // its description.
            pop_items();
            if (push(NodeKind::ITEM, ".HP")) want_tag_ = true;
            return;
        }
        if (name == "PP" || name == "LP" || name == "P") {
            close_paragraph();
            // Unlike .sp and .Pp below, this ends the open items, and the text after it belongs to
            // whatever holds them.
            pop_items();
            return;
        }
        if (name == "sp" || name == "Pp" || name == "Sp" || name == "Lp" || name == "YS" || name == "PD") {
            if (!want_tag_) close_paragraph();
            return;
        }
        if (name == "RS") {
            // The open item is not closed first, so the indented part becomes its child. Items
            // inside it nest there, and after .RE text goes on in the outer item.
            push(NodeKind::INDENT, ".RS");
            return;
        }
        if (name == "RE") {
            close_paragraph();
            want_tag_ = false;
            pop_through(NodeKind::INDENT);
            return;
        }
        if (name == "Bd") {
            push(NodeKind::INDENT, ".Bd");
            return;
        }
        if (name == "Ed") {
            close_paragraph();
            pop_through(NodeKind::INDENT);
            return;
        }
        if (name == "Bl") {
            push(NodeKind::LIST, ".Bl");
            return;
        }
        if (name == "El") {
            close_paragraph();
            in_xo_ = false;
            pop_through(NodeKind::LIST);
            return;
        }
        if (name == "It") {
            close_paragraph();
            if (has_open(NodeKind::LIST)) {
                while (top()->kind != NodeKind::LIST) stack_.pop_back();
            } else {
                pop_items();
            }
            in_xo_ = !args.empty() && args.back() == "Xo";
            // The trailing Xo is taken off and the tag stays open until .Xc; emit adds the lines
            // between to it.
            if (in_xo_) args.pop_back();
            if (RoffNode* item = push(NodeKind::ITEM, ".It")) {
                TextLine tag = mdoc_runs(args);
                // An item without arguments, as in a bullet list, has no tag line at all. With Xo
                // an empty one is stored for emit to extend.
                if (!tag.empty() || in_xo_) item->tag.push_back(std::move(tag));
            }
            return;
        }
        if (name == "Xc") {
            in_xo_ = false;
            return;
        }
        if (name == "ft") {
            // A bare .ft goes back to the previous font, as \fP does, and shares its pair of fonts
            // with the text lines.
            Font next = font_named(args.empty() ? "P" : args[0], font_, previous_font_);
            previous_font_ = font_;
            font_ = next;
            return;
        }
        if (name == "B" || name == "I" || name == "SM" || name == "SB" || name == "BR" || name == "RB" || name == "IR" ||
            name == "RI" || name == "BI" || name == "IB") {
            if (args.empty()) {
                // The font waits for the next text line. The two-letter macros do nothing without
                // arguments.
                if (name.size() == 1) next_line_font_ = name == "B" ? Font::BOLD : Font::ITALIC;
                return;
            }
            emit(font_macro(name, args));
            return;
        }
        if (name == "SY") {
            // Each .SY starts a paragraph of its own, which keeps the forms of a synopsis apart.
            close_paragraph();
            TextLine line;
            for (const std::string& a : args) put(line, Font::BOLD, plain_text(runs_of(a, Font::BOLD)));
            emit(std::move(line));
            return;
        }
        // `.OP \-C dir` gives "[-C dir]", added to the paragraph that is open, with the option in
        // bold and its value in italic.
        if (name == "OP") {
            TextLine line;
            put(line, Font::ROMAN, "[");
            if (!args.empty()) put(line, Font::BOLD, plain_text(runs_of(args[0], Font::BOLD)));
            if (args.size() > 1) {
                put(line, Font::ROMAN, " ");
                put(line, Font::ITALIC, plain_text(runs_of(args[1], Font::ITALIC)));
            }
            put(line, Font::ROMAN, "]");
            emit(std::move(line));
            return;
        }
        // The first .Nm with an argument sets the name that a bare Nm prints later. It names the
        // page too if no title has. There is no return here: the line goes on to the mdoc case
        // below and is printed.
        if (name == "Nm" && mdoc_name_.empty() && !args.empty()) {
            mdoc_name_ = plain_text(runs_of(args[0], Font::ROMAN));
            if (doc_.name.empty()) doc_.name = mdoc_name_;
        }
        if (name == "Nd") {
            TextLine line;
            // The dash gives an mdoc NAME section the "name - description" form that man pages
            // write out themselves.
            put(line, Font::ROMAN, "- ");
            for (Run& r : mdoc_runs(args)) put(line, r.font, r.text);
            emit(std::move(line));
            return;
        }
        if (name == "Dl" || name == "D1") {
            close_paragraph();
            emit(mdoc_runs(args));
            close_paragraph();
            return;
        }
        if (is_mdoc_macro(name)) {
            std::vector<std::string> words;
            words.reserve(args.size() + 1);
            // The request's own name goes first, so that mdoc_runs treats it like a macro in the
            // middle of a line.
            words.push_back(name);
            for (std::string& a : args) words.push_back(std::move(a));
            emit(mdoc_runs(words));
            return;
        }
        // Any other request or macro (.br, .nf, .in, .UR, a page's own
        // macros) adds no text of its own.
    }

    // A reference, so the reader passed in must outlive the parser.
    const IncludeReader& include_;
    RoffDocument doc_;
    // Each entry is a child of the one before it. Children are added under the top entry, or after
    // the stack has been cut back, so an open container is not moved while a pointer to it is held
    // here.
    std::vector<RoffNode*> stack_;  // the open containers, the section first
    RoffNode* paragraph_ = nullptr; // the paragraph text lines go to
    bool want_tag_ = false;         // the next line is the open item's tag
    bool want_title_ = false;       // the next line is the section's title
    bool in_xo_ = false;            // an .It tag goes on up to .Xc
    bool skipping_to_ = false;      // within .de or .ig, up to ".."
    int skip_depth_ = 0;            // within a \{ block of a condition that does not hold
    // Whether the last .ie held; .el runs its body when it did not.
    bool last_ie_ = false;
    // The fonts of running text, changed by .ft and by \f in text lines. Macro arguments and
    // titles work on copies.
    Font font_ = Font::ROMAN;
    Font previous_font_ = Font::ROMAN;
    std::optional<Font> next_line_font_;
    std::map<std::string, std::string> strings_;
    std::string mdoc_name_;
    std::size_t included_bytes_ = 0;
};

// Joins tag, own lines and children, in that order, with one blank between lines. The depth of the
// recursion is bounded by NESTING_MAX, which limits how deep the tree can get.
void collect_text(const RoffNode& node, std::string& out) {
    for (const TextLine& line : node.tag) {
        if (!out.empty()) out += ' ';
        out += plain_text(line);
    }
    for (const TextLine& line : node.lines) {
        if (!out.empty()) out += ' ';
        out += plain_text(line);
    }
    for (const RoffNode& child : node.children) collect_text(child, out);
}

}  // namespace

RoffDocument parse_roff(std::string_view source, const IncludeReader& include) {
    Parser parser(include);
    parser.feed(source, 0);
    return parser.take();
}

std::string plain_text(const TextLine& line) {
    std::string out;
    for (const Run& r : line) out += r.text;
    return out;
}

std::string node_text(const RoffNode& node) {
    std::string out;
    collect_text(node, out);
    return out;
}

// The title in a form fit for comparing: upper case, with runs of blanks made one and none at
// either end. "  See   also " gives "SEE ALSO".
std::string section_title(const RoffNode& section) {
    std::string out;
    bool blank = false;
    for (const TextLine& line : section.tag) {
        for (char c : plain_text(line)) {
            if (c == ' ' || c == '\t') {
                // A blank is noted and written only once another character follows, which drops
                // those at the end. While nothing has been written it is not noted, which drops
                // those at the start.
                blank = !out.empty();
                continue;
            }
            if (blank) out += ' ';
            blank = false;
            // The cast is needed because toupper takes values in the range of unsigned char, and a
            // byte of a UTF-8 sequence may be negative as a char.
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        blank = !out.empty();
    }
    return out;
}
