/*
 * Turns one property line of a script into an entry of the form's properties: either a field's
 * name or one check appended to that field's list. parse_property_line reads the number and the
 * keyword, then picks the small readers that fit the arguments, passing the reading position from
 * one to the next. is_property_line must have accepted the line first, since the parser steps over
 * the colon without testing it. A check is built locally and stored only once the whole line has
 * been read.
 */
#include "script/field_properties.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "errors/error_contexts.h"
#include "errors/error_report.h"
#include "script/field_definition.h"
#include "script/lexical.h"
#include "text/sjis.h"

namespace {

bool is_name_byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// One quoted string (script syntax) into `out`.
const char* read_string(const char* p, std::string& out) {
    char buffer[TEXT_MAX + 1];
    if (!is_quote(*p)) raise_error(ERR_QUOTE_EXPECTED);
    p = read_quoted_string(buffer, p);
    if (!p) raise_error(ERR_QUOTE_UNTERMINATED);
    out = buffer;
    return p;
}

// The optional message at the end of a check.
const char* read_message(const char* p, std::string& message) {
    p = skip_blanks(p);
    if (at_rest_end(p)) return p;
    return skip_blanks(read_string(p, message));
}

// A decimal number with an optional sign and point; false when none stands at p.
bool read_decimal(const char*& p, double& value) {
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    // This test comes before strtod, which would also take words such as inf and nan. The forms 5,
    // -.5 and +3 pass; a lone point does not.
    if (!is_digit(*q) && !(*q == '.' && is_digit(q[1]))) return false;
    char* end = nullptr;
    value = std::strtod(p, &end);
    // 1e999 becomes infinity and is refused, and so is 12abc, where strtod stops at the a. p moves
    // only on success.
    if (end == p || !std::isfinite(value) || (*end != '\0' && !is_blank(*end) && *end != '#')) return false;
    p = end;
    return true;
}

// Whether a finite number not below 0 has no fraction: every double from 2^53 up is whole.
// (Written out rather than with std::floor, which would bring in the maths library.)
bool is_whole(double x) { return x >= 0x1p53 || x == static_cast<double>(static_cast<unsigned long long>(x)); }

// Two bounds, the first not above the second.
const char* read_bounds(const char* p, FieldCheck& check, bool whole_numbers, int number) {
    for (double* bound : {&check.low, &check.high}) {
        p = skip_blanks(p);
        // The sign is tested before is_whole, whose cast to unsigned needs a value not below 0.
        // With whole_numbers set, 2.5 is refused; without it, -1.5 is accepted.
        if (!read_decimal(p, *bound) || (whole_numbers && (*bound < 0 || !is_whole(*bound))))
            raise_error_ctx(ERR_CHECK_BOUNDS, CTX_FIELD, number);
    }
    if (check.low > check.high) raise_error_ctx(ERR_CHECK_BOUNDS, CTX_FIELD, number);
    return p;
}

// Quoted strings up to the end of the line.
const char* read_strings(const char* p, std::vector<std::string>& words) {
    p = skip_blanks(p);
    while (!at_rest_end(p)) {
        std::string word;
        // Commas and blanks both separate, so 'a','b' and 'a' 'b' give the same two words.
        p = skip_separators(read_string(p, word));
        words.push_back(std::move(word));
    }
    return p;
}

bool keyword_is(const char* begin, const char* end, const char* keyword) {
    std::size_t n = static_cast<std::size_t>(end - begin);
    // The lengths must agree first, because the word is not NUL-terminated at end: req is no match
    // for required.
    return std::strlen(keyword) == n && std::strncmp(begin, keyword, n) == 0;
}

const char* read_name(Form& form, const char* p, int number) {
    const char* begin = skip_blanks(p);
    const char* end = begin;
    while (is_name_byte(*end)) ++end;
    if (!is_field_name(begin, end) || !(at_rest_end(end) || is_blank(*end)))
        raise_error_ctx(ERR_FIELD_NAME_BAD, CTX_FIELD, number);
    std::string name(begin, end);
    int holder = form.properties.number_of(name);
    FieldProperties& properties = form.properties.entry(number, kept_source_name(), error_record.line);
    // Repeating the same name for the same field is allowed. After >1:name a, both >2:name a and
    // >1:name b are refused.
    if ((holder != 0 && holder != number) || (!properties.name.empty() && properties.name != name))
        raise_error_ctx(ERR_FIELD_NAME_TAKEN, CTX_FIELD, number);
    properties.name = std::move(name);
    return end;
}

}  // namespace

bool is_field_name(const char* begin, const char* end) {
    if (begin == end) return false;
    bool digits_only = true;
    for (const char* q = begin; q < end; ++q) {
        if (!is_name_byte(*q)) return false;
        if (!is_digit(*q)) digits_only = false;
    }
    // 007 is refused, while 7a and even -1 count as names, since one byte that is no digit is
    // enough.
    return !digits_only;
}

bool is_property_line(const Settings& settings, const char* line) {
    if (*line != settings.field_mark || !is_digit(line[1])) return false;
    const char* p = line + 1;
    while (is_digit(*p)) ++p;
    return *p == ':';
}

void parse_property_line(Form& form, const char* line) {
    int number = 0;
    const char* p = read_number(line + 1, number);
    if (number < 1) raise_error(ERR_FIELD_NUMBER_ZERO);
    ++p;  // the colon
    const char* word = p;
    while (*p >= 'a' && *p <= 'z') ++p;
    const char* word_end = p;
    // An empty keyword, as when a blank follows the colon, passes here and is refused by the last
    // else.
    if (!(at_rest_end(p) || is_blank(*p))) raise_error_ctx(ERR_PROPERTY_UNKNOWN, CTX_FIELD, number);

    if (keyword_is(word, word_end, "name")) {
        p = skip_blanks(read_name(form, p, number));
        if (!at_rest_end(p)) raise_error_ctx(ERR_PROPERTY_TRAILING, CTX_CHAR, *p);
        return;
    }
    FieldCheck check{};
    if (keyword_is(word, word_end, "required")) {
        check.kind = FieldCheck::REQUIRED;
        p = read_message(p, check.message);
    } else if (keyword_is(word, word_end, "match")) {
        check.kind = FieldCheck::MATCH;
        std::string pattern;
        p = read_string(skip_blanks(p), pattern);
        std::string why;
        // Compiling while the script is read reports a bad pattern with its field number. The text
        // is moved into words only afterwards, as it is still needed here.
        check.pattern = compile_pattern(pattern, why);
        if (!check.pattern) raise_error_ctx(ERR_PATTERN_BAD, CTX_FIELD, number);
        check.words.push_back(std::move(pattern));
        p = read_message(p, check.message);
    } else if (keyword_is(word, word_end, "length")) {
        check.kind = FieldCheck::LENGTH;
        p = read_message(read_bounds(p, check, true, number), check.message);
    } else if (keyword_is(word, word_end, "range")) {
        check.kind = FieldCheck::RANGE;
        p = read_message(read_bounds(p, check, false, number), check.message);
    } else if (keyword_is(word, word_end, "oneof") || keyword_is(word, word_end, "check")) {
        check.kind = *word == 'o' ? FieldCheck::ONEOF : FieldCheck::PROGRAM;
        p = read_strings(p, check.words);
        // Only the first word must hold text: 'a' '' passes, '' 'a' does not.
        if (check.words.empty() || check.words[0].empty())
            raise_error_ctx(ERR_CHECK_WORDS_MISSING, CTX_FIELD, number);
    } else {
        raise_error_ctx(ERR_PROPERTY_UNKNOWN, CTX_FIELD, number);
    }
    if (!at_rest_end(p)) raise_error_ctx(ERR_PROPERTY_TRAILING, CTX_CHAR, *p);
    form.properties.entry(number, kept_source_name(), error_record.line).checks.push_back(std::move(check));
}
