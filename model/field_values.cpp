/*
 * Decides what text each kind of field accepts, stores a starting value, and gives the text a
 * field puts into a command. value_fits picks the rule for the kind, and set_starting_value asks
 * it before writing, so a refused text changes nothing. Selections are looked up among their
 * choices, whose labels and values alternate in one linked list. Template values are checked and
 * built by the same function, so both follow one rule.
 */
#include "model/field_values.h"

#include <cstring>

#include "model/field_kinds.h"
#include "text/sjis.h"

bool is_number_byte(int key) { return (key >= '0' && key <= '9') || key == '.' || key == '+' || key == '-'; }

// Digits are not required, so "" and "-" pass. "1.2.3" fails at the second point and "1-2" at the
// sign, which may only come first.
bool is_number_text(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !point) {
            point = true;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Codes above a byte, such as named keys, pass unchanged. If both flags are set, upper case wins.
int template_fold(uint16_t flags, int key) {
    if (key < 0 || key > 0xFF) return key;
    if (flags & FLAG_UPPER) return static_cast<unsigned char>(fold_upper(static_cast<char>(key)));
    if (flags & FLAG_LOWER) return static_cast<unsigned char>(fold_lower(static_cast<char>(key)));
    return key;
}

// `key` comes back folded even when it is refused. Zero must be ruled out first, because strchr
// would find it as the set's terminator.
bool template_takes(const char* set, uint16_t flags, int& key) {
    key = template_fold(flags, key);
    return key > 0 && key <= 0xFF && set != nullptr && std::strchr(set, key) != nullptr;
}

// Does not check `i`; the caller must keep it within the choices. Each choice takes two nodes, so
// choice 2 lies four steps from the first label.
StringNode* choice_at(const Field* f, int i) {
    StringNode* label = first_label(f);
    for (int k = 0; k < i; ++k) label = label->prev->prev;
    return label;
}

const char* choice_label_of(const Field* f, int i) {
    if (i < 0 || i >= choice_count(f)) return "";
    return choice_at(f, i)->text;
}

const char* choice_value_of(const Field* f, int i) {
    if (i < 0 || i >= choice_count(f)) return "";
    return choice_at(f, i)->prev->text;
}

std::string_view trimmed_label(const Field* f, int i) {
    std::string_view label = choice_label_of(f, i);
    while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
    return label;
}

// Each pass covers all the choices before the next begins, so a label of a later choice beats a
// value of an earlier one. Among equals the lowest index wins.
int find_choice(const Field* f, std::string_view text) {
    for (int i = 0; i < choice_count(f); ++i)
        if (text == choice_label_of(f, i)) return i;
    // Labels are often padded with blanks for the screen.
    for (int i = 0; i < choice_count(f); ++i)
        if (text == trimmed_label(f, i)) return i;
    for (int i = 0; i < choice_count(f); ++i)
        if (text == choice_value_of(f, i)) return i;
    return -1;
}

// The view points into the field's own storage, so it must be used before that text changes.
std::string_view field_text(const Field* f) {
    // A default choice beyond the choices has no value: nothing.
    if (is_select(f) && !is_typing(f)) return choice_value_of(f, current_choice(f));
    // Trimming only shortens the view; the stored value keeps its blanks.
    std::size_t length = std::strlen(f->value);
    if (trims_blanks(f)) {
        while (length > 0 && f->value[length - 1] == ' ') --length;
    }
    return {f->value, length};
}

namespace {

// A template value: as long as the field at most, every fixed position as
// the template has it, every free one a byte of the set (letters folded).
// A shorter text leaves the rest as the template has it.
ValueFit template_fit(const Field* f, std::string_view text, char* out) {
    // With `out` null this only tests; otherwise `out` needs width + 1 bytes. With width 5, the
    // template "  -  " and a set of digits, "12" gives "12-  ", while "12345" fails because '3'
    // stands where '-' is fixed.
    const char* tmpl = template_text(f);
    std::size_t tlen = std::strlen(tmpl);
    for (std::size_t i = 0; i < static_cast<std::size_t>(f->width); ++i) {
        char fixed = i < tlen ? tmpl[i] : ' ';
        if (i >= text.size()) {
            if (out) out[i] = fixed;
            continue;
        }
        // Without the unsigned cast, bytes above 0x7F could turn negative and template_takes would
        // refuse them.
        int key = static_cast<unsigned char>(text[i]);
        if (fixed != ' ') {
            if (text[i] != fixed) return ValueFit::NOT_IN_TEMPLATE;
        } else if (!template_takes(template_set(f), f->flags, key)) {
            return ValueFit::NOT_IN_TEMPLATE;
        }
        if (out) out[i] = fixed != ' ' ? fixed : static_cast<char>(key);
    }
    if (out) out[f->width] = '\0';
    return ValueFit::FITS;
}

}  // namespace

ValueFit value_fits(const Field* f, std::string_view text) {
    // Must come before the width test, which does not apply to a choice's label or value.
    if (is_select(f)) return find_choice(f, text) >= 0 ? ValueFit::FITS : ValueFit::NO_SUCH_CHOICE;
    if (text.size() > static_cast<std::size_t>(f->width)) return ValueFit::TOO_WIDE;
    if (is_number(f) && !is_number_text(text)) return ValueFit::NOT_A_NUMBER;
    if (is_template(f)) return template_fit(f, text, nullptr);
    return ValueFit::FITS;
}

ValueFit set_starting_value(Field* f, std::string_view text) {
    ValueFit fit = value_fits(f, text);
    if (fit != ValueFit::FITS) return fit;
    if (is_select(f)) {
        // Only the default choice is set here; the current one stays as it is.
        default_choice(f) = static_cast<int16_t>(find_choice(f, text));
        return fit;
    }
    char* dest = f->strings->text;
    if (is_template(f)) {
        // Cannot fail now, as value_fits has passed the same text; this second call writes the
        // folded letters and fills the rest from the template.
        template_fit(f, text, dest);
        return fit;
    }
    // The width test in value_fits limits this to width + 1 bytes with the terminator. `text` must
    // not overlap the stored default.
    std::memcpy(dest, text.data(), text.size());
    dest[text.size()] = '\0';
    return fit;
}
