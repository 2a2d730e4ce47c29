// Field definition lines and string lines: each line becomes (or merges
// into) one entry of the definition list, whose head holds the default text
// and whose ring holds the other strings. Linking turns entries into fields.
#include "script/field_definition.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "errors/error_contexts.h"
#include "errors/error_report.h"
#include "model/field_kinds.h"
#include "platform/locale_codec.h"
#include "platform/state_reset.h"
#include "platform/system.h"
#include "script/lexical.h"
#include "text/sjis.h"

// The run's date, read at the first date escape and kept.
static bool date_known = false;
static int date_year = 0;
static int date_month = 0;
static int date_day = 0;

static unsigned byte_of(char c) { return static_cast<unsigned char>(c); }

static bool in_set(const char* set, char c) { return c != '\0' && std::strchr(set, c) != nullptr; }

// Makes the temporary head under which a line's strings are collected.
static char collected_text[1] = "";
static void collect_init(StringNode* head) {
    ring_init(head);
    head->text = collected_text;
}

static void load_date() {
    if (date_known) return;
    local_date(date_year, date_month, date_day);
    date_known = true;
}

// Writes a date part as two digits, with a leading zero or (blank) a blank.
static void put_date_part(std::string& out, int value, bool blank) {
    char text[8];
    std::snprintf(text, sizeof text, blank ? "%2d" : "%02d", value % 100);
    out += text;
}

// Reads the kind letters after the field number into `kind`.
static const char* parse_field_kind(const Settings& settings, const char* p, uint16_t& kind) {
    char c = fold_lower(*p);
    if (c == 'x') {
        kind = KIND_SELECT | FLAG_FREE_TEXT;
        ++p;
        if (fold_lower(*p) == 'j') {
            kind |= FLAG_FEP;
            ++p;
        }
        if (*p == '_') {
            kind |= FLAG_UNDERLINE;
            ++p;
        }
    } else if (c == 's') {
        kind = KIND_SELECT;
        ++p;
        if (*p == '_') {
            kind |= FLAG_UNDERLINE;
            ++p;
        }
    } else if (c == 't') {
        kind = KIND_TEMPLATE;
        ++p;
        if (fold_lower(*p) == 'u') {
            kind |= FLAG_UPPER;
            ++p;
        } else if (fold_lower(*p) == 'l') {
            kind |= FLAG_LOWER;
            ++p;
        }
        if (*p != '\0' && *p == settings.narrowing_mark) {
            kind |= FLAG_TRIM;
            ++p;
        }
    } else if (c == 'n') {
        kind = KIND_NUMBER;
        ++p;
        if (fold_lower(*p) == 'c') {
            kind |= FLAG_CLEAR;
            ++p;
        }
        if (*p == '_') {
            kind |= FLAG_UNDERLINE;
            ++p;
        }
    } else if (c == 'd') {
        kind = KIND_TEXT | FLAG_READ_ONLY;
        ++p;
    } else if (c == 'h') {
        kind = KIND_TEXT | FLAG_HISTORY_LINE;
        ++p;
    } else if (c == 'j') {
        kind = KIND_TEXT | FLAG_FEP;
        ++p;
    } else {
        kind = KIND_TEXT;
    }
    if (is_letter(*p)) raise_error_ctx(ERR_KIND_LETTER, CTX_CHAR, *p);
    return p;
}

// Reads a 1-based position number, if one stands at p, into `position`
// (stored minus 1); 0 is refused.
static const char* read_position_number(const char* p, int16_t& position, int number) {
    if (!is_digit(*p)) return p;
    int value = 0;
    p = read_number(p, value);
    if (value == 0) raise_error_ctx(ERR_POSITION_ZERO, CTX_FIELD, number);
    position = static_cast<int16_t>(value - 1);
    return p;
}

// Reads a number field's ignore set, "[^...]", into `set` (empty when the
// byte is no bracket).
static const char* parse_ignore_set(const char* p, char* set) {
    set[0] = '\0';
    if (*p != '[') return p;
    if (p[1] != '^') raise_error(ERR_IGNORE_SET_CARET);
    const char* end = parse_char_class(p + 1, set);
    if (!end) raise_error(ERR_IGNORE_SET_OPEN);
    return end;
}

// Copies a number field's default number: sign, digits, point, digits.
static const char* read_number_default(const char* p, char* dest) {
    int n = 0;
    auto copy = [&](char c) {
        if (n < TEXT_MAX) dest[n++] = c;
    };
    if (*p == '+' || *p == '-') copy(*p++);
    while (is_digit(*p)) copy(*p++);
    if (*p == '.') {
        copy(*p++);
        while (is_digit(*p)) copy(*p++);
    }
    dest[n] = '\0';
    p = skip_blanks(p);
    if (!at_rest_end(p)) raise_error_ctx(ERR_NUMBER_DEFAULT_TRAILING, CTX_CHAR, *p);
    return p;
}

// Copies a template token (from its field mark) up to a blank or the end;
// field marks become blanks, the free positions.
static const char* parse_template(const Settings& settings, const char* p, char* dest) {
    int n = 0;
    while (*p != '\0' && !is_blank(*p)) {
        if (is_lead(*p)) {
            if (!is_trail(p[1])) raise_error_ctx(ERR_TEMPLATE_LEAD_BYTE, CTX_HEX_PAIR, byte_of(p[0]), byte_of(p[1]));
            // A token longer than a script line is cut at a whole character.
            if (n + 2 <= TEXT_MAX) {
                dest[n++] = p[0];
                dest[n++] = p[1];
            }
            p += 2;
            continue;
        }
        char c = *p;
        if (c == settings.field_mark) {
            c = ' ';
        } else if (!is_print(c)) {
            raise_error_ctx(ERR_TEMPLATE_UNPRINTABLE, CTX_HEX, byte_of(c));
        }
        if (n < TEXT_MAX) dest[n++] = c;
        ++p;
    }
    dest[n] = '\0';
    return p;
}

// Reads a template field's default and lays it over the template into dest:
// fixed template bytes win, free positions take default bytes from the set.
static const char* merge_template_default(const char* p, const char* tmpl, const char* set, char* dest) {
    char given[TEXT_MAX + 1] = "";
    if (!at_rest_end(p)) {
        if (!is_quote(*p)) raise_error(ERR_QUOTE_EXPECTED);
        p = read_quoted_string(given, p);
        if (!p) raise_error(ERR_QUOTE_UNTERMINATED);
    }
    std::size_t tlen = std::strlen(tmpl);
    std::size_t dlen = std::strlen(given);
    std::size_t i = 0;
    for (; i < tlen && i < dlen; ++i) {
        if (tmpl[i] == ' ') {
            if (!in_set(set, given[i])) raise_error_ctx(ERR_TEMPLATE_DEFAULT_BYTE, CTX_CHAR, given[i]);
            dest[i] = given[i];
        } else {
            dest[i] = tmpl[i];
        }
    }
    for (; i < tlen; ++i) dest[i] = tmpl[i];
    for (; i < dlen; ++i) {
        if (!in_set(set, given[i])) raise_error_ctx(ERR_TEMPLATE_DEFAULT_BEYOND, CTX_CHAR, given[i]);
        dest[i] = given[i];
    }
    dest[i] = '\0';
    p = skip_blanks(p);
    if (!at_rest_end(p)) raise_error_ctx(ERR_TEMPLATE_DEFAULT_TRAILING, CTX_CHAR, *p);
    return p;
}

// Checks one byte that is to be a member of a bracketed set.
static void check_set_byte(const char* p) {
    if (is_lead(*p)) raise_error_ctx(ERR_SET_DOUBLE_BYTE, CTX_DOUBLE, p[0], p[1]);
    if (!is_print(*p)) raise_error_ctx(ERR_SET_UNPRINTABLE, CTX_HEX_BYTE, byte_of(*p));
}

// Adds the bytes from start to end, ascending, skipping 0x81-0x9F and
// stopping before 0xE0.
static void add_range(std::string& members, unsigned start, unsigned end) {
    for (unsigned b = start; b <= end && b < 0xE0; ++b) {
        if (b >= 0x81 && b <= 0x9F) {
            b = 0x9F;
            continue;
        }
        members += static_cast<char>(b);
    }
}

void reset_field_definitions() {
    date_known = false;
    date_year = date_month = date_day = 0;
}
static const StateReset state_reset{"field definitions", ResetStage::script, reset_field_definitions};

void set_run_date(int year, int month, int day) {
    date_known = true;
    date_year = year;
    date_month = month;
    date_day = day;
}

// `set` needs 256 bytes. Members are gathered without bound and the result
// is cut to 255 bytes: several ranges over the printable area could outgrow
// the buffer, and a cut set keeps every member it has room for.
const char* parse_char_class(const char* p, char* set) {
    std::string members;
    bool complement = false;
    ++p;  // the opening byte
    if (*p == '^') {
        complement = true;
        ++p;
    }
    // A range starts at the byte read just before its dash and replaces
    // that byte's member, unless an empty range has already removed it.
    int last = -1;
    bool last_is_member = false;
    if (*p == ']' || *p == '-') {
        last = static_cast<unsigned char>(*p);
        last_is_member = true;
        members += *p++;
    }
    for (;;) {
        if (*p == '\0') return nullptr;
        if (*p == ']') break;
        if (*p == '-' && last >= 0) {
            ++p;
            if (*p == ']') {  // a dash right before the closing bracket
                members += '-';
                break;
            }
            if (*p == '\\') ++p;
            if (*p == '\0') return nullptr;
            check_set_byte(p);
            unsigned end = static_cast<unsigned char>(*p++);
            if (last_is_member) members.pop_back();
            add_range(members, static_cast<unsigned>(last), end);
            last_is_member = static_cast<unsigned>(last) <= end;
            last = static_cast<int>(end);
            continue;
        }
        if (*p == '\\') {
            ++p;
            if (*p == '\0') return nullptr;
        }
        check_set_byte(p);
        last = static_cast<unsigned char>(*p);
        last_is_member = true;
        members += *p++;
    }
    ++p;  // the closing bracket
    if (complement) {
        bool listed[256] = {};
        for (char c : members) listed[static_cast<unsigned char>(c)] = true;
        members.clear();
        for (unsigned b = 0x20; b <= 0xDF; ++b) {
            if (b == 0x81) b = 0xA0;
            if (!listed[b]) members += static_cast<char>(b);
        }
    }
    std::size_t n = members.size() < TEXT_MAX ? members.size() : TEXT_MAX;
    std::memcpy(set, members.data(), n);
    set[n] = '\0';
    return p;
}

// dest needs 256 bytes: the string is cut to 255 bytes at a whole character
// (a script line never holds more), and the rest is read up to the quote.
const char* read_quoted_string(char* dest, const char* text) {
    const char quote = *text;
    const char* p = text + 1;
    std::string out;
    for (;;) {
        char c = *p;
        if (c == '\0') return nullptr;
        if (c == quote) {
            ++p;
            break;
        }
        if (is_lead(c)) {
            p = take_double_byte(p, [&out](char lead, char second) {
                out += lead;
                out += second;
            });
            continue;
        }
        if (c == '\\') {
            char e = p[1];
            if (e == '\0') return nullptr;
            switch (e) {
            case 'y': case 'Y':
                load_date();
                put_date_part(out, date_year, e == 'Y');
                p += 2;
                continue;
            case 'm': case 'M':
                load_date();
                put_date_part(out, date_month, e == 'M');
                p += 2;
                continue;
            case 'd': case 'D':
                load_date();
                put_date_part(out, date_day, e == 'D');
                p += 2;
                continue;
            default:
                break;
            }
            if (is_print(e)) {
                out += e;
                p += 2;
            } else if (is_lead(e)) {
                ++p;  // the backslash goes; the character is read as usual
            } else {
                p += 2;
            }
            continue;
        }
        if (is_print(c) || codec_raw_user_byte(c)) out += c;
        ++p;
    }
    sjis_copy(dest, out.c_str(), TEXT_MAX);
    return p;
}

void parse_string_line(const Form& form, StringNode* head, const char* text, uint16_t kind) {
    char buffer[TEXT_MAX + 1];
    const char* p = text;
    while (!at_rest_end(p)) {
        if (!is_quote(*p)) raise_error(ERR_QUOTE_EXPECTED);
        p = read_quoted_string(buffer, p);
        if (!p) raise_error(ERR_QUOTE_UNTERMINATED);
        if (is_select_kind(kind)) {
            ring_insert(head, buffer);
        } else if (history_add(head, buffer, form.history_settings.dedup) < 0 && form.settings.low_memory_stop) {
            raise_error(ERR_LOW_MEMORY_STRING);
        }
        p = skip_separators(p);
    }
}

int parse_field_definition(Form& form, const char* line, char* scratch) {
    const Settings& settings = form.settings;
    scratch[0] = '\0';
    StringNode collected{};
    collect_init(&collected);
    int16_t first = 0;
    int16_t second = 0;
    bool default_given = false;

    const char* p = line + 1;  // after the field mark
    if (!is_digit(*p)) raise_error(ERR_FIELD_NUMBER_MISSING);
    int number = 0;
    p = read_number(p, number);
    if (number < 1) raise_error(ERR_FIELD_NUMBER_ZERO);

    uint16_t kind = 0;
    p = parse_field_kind(settings, p, kind);

    FieldEntry* earlier = find_entry(&form.definitions, number);
    if (earlier) {
        if (!is_text_kind(kind)) raise_error_ctx(ERR_FIELD_REDEFINED, CTX_FIELD, number);
        if (is_history_line(kind)) {
            if (!is_text_kind(earlier->kind)) raise_error_ctx(ERR_HISTORY_LINE_KIND, CTX_FIELD, number);
        } else if (!is_history_line(earlier->kind) && !is_read_only_line(earlier->kind)) {
            raise_error_ctx(ERR_FIELD_REDEFINED, CTX_FIELD, number);
        }
    }

    p = skip_blanks(p);

    if (is_number_kind(kind)) {
        p = parse_ignore_set(p, scratch);
        ring_insert(&collected, scratch);
        p = skip_blanks(p);
        read_number_default(p, scratch);
        add_entry(&form.definitions, number, kind, 0, 0, scratch, &collected);
        return number;
    }

    if (is_template_kind(kind)) {
        char set[TEXT_MAX + 1] = " 0123456789";
        bool home_read = false;
        bool set_read = false;
        bool template_read = false;
        for (;;) {
            if (is_digit(*p)) {
                if (home_read) raise_error_ctx(ERR_TEMPLATE_TWO_HOMES, CTX_FIELD, number);
                p = read_position_number(p, first, number);
                home_read = true;
            } else if (*p == '[') {
                if (set_read) raise_error_ctx(ERR_TEMPLATE_TWO_SETS, CTX_FIELD, number);
                p = parse_char_class(p, set);
                if (!p) raise_error(ERR_TEMPLATE_SET_OPEN);
                set_read = true;
            } else if (*p != '\0' && *p == settings.field_mark) {
                if (template_read) raise_error_ctx(ERR_TEMPLATE_TWO_TEMPLATES, CTX_FIELD, number);
                p = parse_template(settings, p, scratch);
                template_read = true;
            } else {
                break;
            }
            p = skip_blanks(p);
        }
        ring_insert(&collected, set);
        StringNode* tmpl = ring_insert(&collected, scratch);
        scratch[0] = '\0';
        merge_template_default(p, tmpl->text, set, scratch);
        add_entry(&form.definitions, number, kind, first, 0, scratch, &collected);
        return number;
    }

    if (is_history_line(kind)) {
        parse_string_line(form, &collected, p, kind);
        if (!earlier) {
            add_entry(&form.definitions, number, kind, 0, 0, "", &collected);
        } else {
            ring_merge(earlier->strings, &collected, form.history_settings.dedup);
        }
        return number;
    }

    // Text and selection fields.
    if (is_digit(*p)) {
        p = read_position_number(p, first, number);
        p = skip_blanks(p);
        if (is_free_text_kind(kind) && is_digit(*p)) {
            p = read_position_number(p, second, number);
            p = skip_blanks(p);
        }
    }
    if (!at_rest_end(p)) {
        if (is_text_kind(kind)) {
            if (!is_quote(*p)) raise_error(ERR_QUOTE_EXPECTED);
            p = read_quoted_string(scratch, p);
            if (!p) raise_error(ERR_QUOTE_UNTERMINATED);
            default_given = true;
            p = skip_separators(p);
        }
        parse_string_line(form, &collected, p, kind);
    }

    if (earlier && is_history_line(earlier->kind)) {
        // This line's strings come first, the history line's after them.
        ring_merge(earlier->strings, &collected, form.history_settings.dedup);
        ring_take_place(&collected, earlier->strings);
        delete_entry(&form.definitions, number);
    } else if (earlier && is_read_only_line(earlier->kind)) {
        if (!default_given) {
            ring_clear(&collected);
            return number;
        }
        ring_clear(earlier->strings);
        delete_entry(&form.definitions, number);
    }
    add_entry(&form.definitions, number, kind, first, second, scratch, &collected);
    return number;
}
