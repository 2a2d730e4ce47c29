/*
 * Gives the form's fields their starting values, first from the answers file and then from the
 * --set words, so that for a field named in both the --set word comes last. Lines of the file are
 * split into name and value by a small reader of shell words; a --set word is split at its equals
 * sign only. Both ways meet in one step that finds the field and tries the value on it. Source
 * name and line number are set in the error record beforehand, because a value that does not fit
 * ends in an error report.
 */
#include "driver/given_values.h"

#include <cerrno>
#include <cstring>

#include "errors/error_contexts.h"
#include "errors/error_report.h"
#include "model/field_kinds.h"
#include "model/field_values.h"
#include "platform/locale_codec.h"
#include "platform/text_file.h"
#include "text/sjis.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Characters that mean something to the shell outside quotes.
bool shell_special(char c) { return std::strchr("|&;<>()$`\"'\\", c) != nullptr; }

// A whole double-byte character at p: its second byte is no character of
// its own (a backslash or a backquote, say).
bool pair_at(const char* p) { return is_lead(p[0]) && is_trail(p[1]); }

// Reads one shell word from p; false when it is no plain word.
bool read_shell_word(const char*& p, std::string& out) {
    // Quoted and unquoted pieces that touch make one word: a'b c'"d" gives ab cd. The text is
    // appended to out, so the caller passes it empty.
    while (*p && !is_blank(*p)) {
        char c = *p;
        if (c == '\'') {
            // Nothing is escaped in single quotes. A plain byte search is enough, since the second
            // byte of a Shift JIS character is 0x40 or above and so never a quote (0x27).
            const char* end = std::strchr(p + 1, '\'');
            if (!end) return false;
            out.append(p + 1, end);
            p = end + 1;
        } else if (c == '"') {
            ++p;
            for (;;) {
                if (*p == '\0') return false;
                if (*p == '"') break;
                // The shell would expand these even in double quotes; no expansion is done here,
                // so the word is refused.
                if (*p == '$' || *p == '`') return false;
                // A backslash goes only before these four characters; "a\b" keeps it. The test for
                // NUL is needed because strchr also finds the terminator of its string.
                if (*p == '\\' && std::strchr("$`\"\\", p[1]) && p[1] != '\0') ++p;
                // A double-byte character is taken whole.
                if (pair_at(p)) out += *p++;
                out += *p++;
            }
            ++p;
        } else if (c == '\\') {
            if (p[1] == '\0') return false;
            ++p;
            if (pair_at(p)) out += *p++;
            out += *p++;
        } else if (pair_at(p)) {
            out += *p++;
            out += *p++;
        } else if (shell_special(c)) {
            return false;
        } else {
            out += *p++;
        }
    }
    return true;
}

// Where a value came from, for the report.
struct GivenPlace {
    const char* option;  // "--set" or nullptr for the answers file
    std::string word;    // the --set word
};

// Fills in the detail before raising the error, as the raise does not return. The width error is
// the preset number, so TOO_WIDE needs no assignment.
[[noreturn]] void refuse_value(const Form& form, const Field* f, ValueFit fit, const GivenPlace& place) {
    std::string detail = place.option ? std::string(place.option) + " " + place.word : "";
    ErrorNumber number = ERR_GIVEN_TOO_WIDE;
    switch (fit) {
    case ValueFit::NO_SUCH_CHOICE: {
        number = ERR_GIVEN_NO_CHOICE;
        std::string list;
        for (int i = 0; i < choice_count(f); ++i) {
            if (!list.empty()) list += ", ";
            list += '\'';
            list.append(trimmed_label(f, i));
            list += "' (";
            list += choice_value_of(f, i);
            list += ')';
        }
        std::string choices = program_message(MSG_CHOICES_ARE, "%s: the choices are %s",
                                              {field_label(form.properties, f->number), list});
        detail = detail.empty() ? choices : detail + "; " + choices;
        break;
    }
    case ValueFit::NOT_A_NUMBER: number = ERR_GIVEN_NOT_NUMBER; break;
    case ValueFit::NOT_IN_TEMPLATE: number = ERR_GIVEN_TEMPLATE; break;
    case ValueFit::TOO_WIDE:
    case ValueFit::FITS: break;
    }
    error_record.detail = detail;
    raise_error_ctx(number, CTX_FIELD, f->number);
}

void give_value(Form& form, const std::string& name, const std::string& value, const GivenPlace& place) {
    int number = given_field_number(form, name);
    // 0 stands for no field, so an unknown name and a number without a field end in the same
    // error.
    Field* f = number ? find_field(&form.fields, number) : nullptr;
    if (!f) {
        if (place.option) error_record.detail = std::string(place.option) + " " + place.word;
        // Cut so that the context's closing quote still fits, at a whole character.
        std::string shown = name.substr(0, static_cast<std::size_t>(sjis_cut_length(name.c_str(), 12)));
        raise_error_ctx(ERR_GIVEN_NO_FIELD, CTX_WORD, shown.c_str());
    }
    ValueFit fit = set_starting_value(f, value);
    if (fit != ValueFit::FITS) refuse_value(form, f, fit, place);
}

void apply_answers_file(Form& form, const std::string& path) {
    TextFileHandle file(text_open(path.c_str()));
    if (!file) fail_cannot_open(path.c_str(), errno);
    std::string bytes;
    // A failed read may leave errno at 0; EIO then stands in as the reason.
    if (!text_read_raw(file.get(), bytes)) fail_cannot_open(path.c_str(), errno ? errno : EIO);
    set_source_name(path.c_str());
    error_record.line = 0;
    std::size_t start = 0;
    // A last line without a line end is still taken, and a final line end adds no empty line.
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string_view raw(bytes.data() + start, end - start);
        start = end + 1;
        ++error_record.line;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (raw.size() > TEXT_LINE_BOUND) raise_error(ERR_LINE_TOO_LONG);
        // The parser stops at a NUL, so the rest of such a line would be dropped unnoticed.
        if (raw.find('\0') != std::string_view::npos || !codec_valid_external(raw)) raise_error(ERR_ANSWER_BYTES);
        std::string line = codec_in(raw);
        std::string name, value;
        bool empty = false;
        if (!parse_answer_line(line, name, value, empty)) raise_error(ERR_ANSWER_LINE);
        // Values go in line by line: those before a faulty line are already set when the error is
        // raised.
        if (!empty) give_value(form, name, value, {nullptr, ""});
    }
}

}  // namespace

int given_field_number(const Form& form, const std::string& word) {
    if (word.empty()) return 0;
    if (word.find_first_not_of("0123456789") == std::string::npos) {
        // Five digits at most keep stoi far from overflow. 00007 is field 7, while 000007 gives 0.
        if (word.size() > 5) return 0;
        int n = std::stoi(word);
        return n >= 1 && n <= 32767 ? n : 0;
    }
    return form.properties.number_of(word);
}

// Blank and comment lines return true with empty set. On false, field and value may hold what was
// read so far.
bool parse_answer_line(const std::string& line, std::string& field, std::string& value, bool& empty) {
    field.clear();
    value.clear();
    const char* p = line.c_str();
    while (is_blank(*p)) ++p;
    empty = *p == '\0' || *p == '#';
    if (empty) return true;
    const char* begin = p;
    while (*p && *p != '=' && !is_blank(*p) && !shell_special(*p)) ++p;
    if (*p != '=' || p == begin) return false;
    field.assign(begin, p);
    ++p;
    if (!read_shell_word(p, value)) return false;
    while (is_blank(*p)) ++p;
    // A # opens a comment only after a blank: a=b #c gives b, but a=b#c gives b#c.
    return *p == '\0' || *p == '#';
}

void apply_given_values(Form& form) {
    const Settings& settings = form.settings;
    if (!settings.answers_file.empty()) apply_answers_file(form, settings.answers_file);
    if (settings.set_words.empty()) return;
    set_source_name("<command line>");
    error_record.line = 0;
    for (const std::string& word : settings.set_words) {
        // The first equals sign splits the word, so a=b=c gives field a the value b=c. Quotes in
        // the value are kept as they are.
        std::size_t eq = word.find('=');
        GivenPlace place{"--set", word};
        if (eq == std::string::npos || eq == 0) {
            error_record.detail = "--set " + word;
            raise_error(ERR_ANSWER_LINE);
        }
        give_value(form, word.substr(0, eq), word.substr(eq + 1), place);
    }
}
