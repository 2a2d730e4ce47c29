// Linking: after the script has been read, the field ring is built from the
// position tree and every definition and per-field option is carried into
// its field. Also the four searches over a history ring.
#include "model/linking.h"

#include <cstring>
#include <string>

#include "errors/error_contexts.h"
#include "errors/error_report.h"
#include "model/field_kinds.h"
#include "text/sjis.h"


// Writes text followed by blanks up to width bytes into dest (width + 1).
static void pad_to_width(char* dest, const char* text, int width) {
    int n = static_cast<int>(std::strlen(text));
    // Longer text is cut and shorter text filled with blanks, so dest always ends up exactly width
    // bytes long: "ab" with width 5 gives "ab" and three blanks.
    if (n > width) n = width;
    std::memcpy(dest, text, static_cast<std::size_t>(n));
    std::memset(dest + n, ' ', static_cast<std::size_t>(width - n));
    dest[width] = '\0';
}

// The entry's head text is the default, head->next the template and head->prev its set. The
// field's ring gets fresh copies, because the default and the template must be padded.
static void link_template(Form& form, Field* field, FieldEntry* entry) {
    StringNode* head = entry->strings;
    sjis_truncate(head->text, field->width);
    sjis_truncate(head->next->text, field->width);
    field->flags = entry->kind;
    field->home = entry->first;
    pad_to_width(field->strings->text, head->text, field->width);
    // ring_insert links right behind the head, so the set goes in first and the template, inserted
    // after it, ends up in front of it along next.
    ring_insert(field->strings, head->prev->text);  // the template set
    std::string padded(static_cast<std::size_t>(field->width) + 1, '\0');
    pad_to_width(padded.data(), head->next->text, field->width);
    ring_insert(field->strings, padded.c_str());
    // delete_entry frees the entry and its head node but no other string node, so the ring has to
    // be emptied first.
    ring_clear(head);
    delete_entry(&form.definitions, entry->number);
}

static void link_selection(Form& form, Field* field, FieldEntry* entry) {
    StringNode* head = entry->strings;
    field->flags = entry->kind;
    default_choice(field) = entry->first;
    field->home = entry->second;
    field->strings->text[0] = '\0';
    int count = 0;
    // Labels and values alternate along prev, so odd counts are labels. A value may be empty, a
    // label may not.
    for (StringNode* s = head->prev; s != head; s = s->prev) {
        ++count;
        if (count % 2 == 1 && s->text[0] == '\0') raise_error_ctx(ERR_EMPTY_LABEL, CTX_FIELD, field->number);
    }
    if (count % 2 == 1) {  // the last label gets an empty value
        // Inserting behind the head makes the node the last one along prev. Strings A, 1, B become
        // A, 1, B and an empty value: two pairs.
        ring_insert(head, "");
        ++count;
    }
    int pairs = count / 2;
    if (pairs < 2) raise_error_ctx(ERR_FEW_CHOICES, CTX_FIELD, field->number);
    choice_count(field) = static_cast<int16_t>(pairs);
    // The nodes move over without copying and the entry's head is left linked to itself, so
    // delete_entry leaves nothing behind.
    ring_take_place(field->strings, head);
    delete_entry(&form.definitions, entry->number);
}

// Text and number fields.
static void link_plain(Form& form, Field* field, FieldEntry* entry) {
    StringNode* head = entry->strings;
    if (!is_history_line(entry->kind)) field->flags = entry->kind;
    field->home = entry->first;
    sjis_truncate(head->text, field->width);
    std::strcpy(field->strings->text, head->text);
    // A text field's history keeps its strings whole, as another form or an
    // earlier version of this one saved them: only what goes into the field
    // is cut. A number field's one string is its set, cut like its value.
    const bool text = is_text_kind(field->flags);
    int count = 0;
    for (StringNode* s = head->next; s != head; s = s->next) {
        if (!text) sjis_truncate(s->text, field->width);
        ++count;
    }
    history_count(field) = static_cast<int16_t>(count);
    ring_take_place(field->strings, head);
    delete_entry(&form.definitions, entry->number);
}

void link_form(Form& form) {
    // Phase 1: the definitions, in the order the fields were first defined.
    while (FieldEntry* entry = form.definitions.next) {
        // Errors raised while this entry is linked then name the script line that defined the
        // field.
        set_error_place(entry->source, entry->line);
        Field* field = find_field(&form.fields, entry->number);
        if (!field) raise_error_ctx(ERR_FIELD_NOT_PLACED, CTX_FIELD, entry->number);
        if (is_template_kind(entry->kind)) {
            link_template(form, field, entry);
        } else if (is_select_kind(entry->kind)) {
            link_selection(form, field, entry);
        } else {
            link_plain(form, field, entry);
        }
    }
    // Phase 2: history limits and recording of the text fields.
    for (Field* field = form.first_field(); field != form.end(); field = field->next) {
        // Options given for fields of other kinds stay in their lists, where phase 3 finds them.
        if (!is_text(field)) continue;
        if (FieldEntry* limit = find_entry(&form.history_limits, field->number)) {
            // In this list the kind member carries the limit.
            history_limit(field) = static_cast<int16_t>(limit->kind);
            delete_entry(&form.history_limits, field->number);
        } else {
            history_limit(field) = form.history_settings.history_limit;
        }
        // With 40 strings and a limit of 30, the ten oldest, at the prev end of the ring, are
        // freed and the count becomes 30.
        if (history_count(field) > history_limit(field)) {
            ring_drop_oldest(field->strings, history_count(field) - history_limit(field));
            history_count(field) = history_limit(field);
        }
        if (!form.history_settings.history_recording) history_off(field) = true;
        // Looked up even when recording is off for the whole form, since an entry left in the list
        // would raise an error in phase 3.
        if (find_entry(&form.no_history, field->number)) {
            history_off(field) = true;
            delete_entry(&form.no_history, field->number);
        }
    }
    set_error_place(nullptr, 0);
    // Phase 3: every per-field option must have found its text field.
    if (FieldEntry* left = form.history_limits.next) {
        set_error_place(left->source, left->line);
        raise_error_ctx(ERR_HISTORY_LIMIT_FIELD, CTX_FIELD, left->number);
    }
    if (FieldEntry* left = form.no_history.next) {
        set_error_place(left->source, left->line);
        raise_error_ctx(ERR_NO_HISTORY_FIELD, CTX_FIELD, left->number);
    }
}

void link_step(Form& form) {
    if (!form.screen_lines.next) raise_error(ERR_NO_FORMAT_LINE);
    if (!form.positions.right) raise_error(ERR_NO_FIELD_PLACED);
    build_field_ring(&form.fields, form.positions.right);
    free_positions(form.positions.right);
    form.positions.right = nullptr;  // the tree is not used again
    link_form(form);
    link_properties(form);
}

void link_properties(const Form& form) {
    for (const FieldProperties& p : form.properties.all()) {
        const Field* f = find_field(&form.fields, p.number);
        if (!f) {
            set_error_place(p.source, p.line);
            raise_error_ctx(ERR_FIELD_NOT_PLACED, CTX_FIELD, p.number);
        }
        for (const FieldCheck& check : p.checks) {
            if (check.kind == FieldCheck::RANGE && !is_number(f)) {
                set_error_place(p.source, p.line);
                raise_error_ctx(ERR_RANGE_NOT_NUMBER, CTX_FIELD, p.number);
            }
        }
    }
}

bool all_read_only(const Form& form) {
    // An empty ring would give true, but link_step raises an error when no field is placed.
    for (const Field* field = form.first_field(); field != form.end(); field = field->next) {
        if (!is_read_only(field)) return false;
    }
    return true;
}

// Whether text begins with (prefix) or contains the pattern.
static bool text_matches(const char* text, const char* pattern, bool prefix, bool fold) {
    if (prefix) {
        int n = static_cast<int>(std::strlen(pattern));
        return fold ? sjis_strnicmp(text, pattern, n) == 0
                    : std::strncmp(text, pattern, static_cast<std::size_t>(n)) == 0;
    }
    // In Shift-JIS the second byte of a character can equal an ASCII letter, so a plain byte
    // search could match inside a character.
    return (fold ? sjis_stristr(text, pattern) : sjis_strstr(text, pattern)) != nullptr;
}

// Walks from the neighbour of start up to and including stop, never
// matching skip; with `first` the neighbour is tested before the walk's
// stop condition, so start == stop goes once around the ring.
static StringNode* ring_find(bool backward, bool prefix, bool first, StringNode* skip,
                             StringNode* start, StringNode* stop, const char* pattern, bool fold) {
    auto step = [backward](StringNode* x) { return backward ? x->prev : x->next; };
    auto behind = [backward](StringNode* x) { return backward ? x->next : x->prev; };
    StringNode* x = start;
    if (first) {
        x = step(x);
        // The ring's head is tested like any other node; a caller that does not want its text
        // matched passes it as skip.
        if (x != skip && text_matches(x->text, pattern, prefix, fold)) return x;
    }
    x = step(x);
    // The test looks at the node just left, so stop itself is still compared. In a ring H, A, B, C
    // walked along next with start and stop both A, first set compares B, C, H and A; without
    // first the walk ends at once.
    while (behind(x) != stop) {
        if (x != skip && text_matches(x->text, pattern, prefix, fold)) return x;
        x = step(x);
    }
    return nullptr;
}

// In a text history prev leads from older strings to newer ones, and from the newest to the head.
StringNode* ring_find_prefix_prev(bool first, StringNode* skip, StringNode* start, StringNode* stop,
                                  const char* pattern, bool fold) {
    return ring_find(true, true, first, skip, start, stop, pattern, fold);
}

StringNode* ring_find_text_prev(bool first, StringNode* skip, StringNode* start, StringNode* stop,
                                const char* pattern, bool fold) {
    return ring_find(true, false, first, skip, start, stop, pattern, fold);
}

StringNode* ring_find_prefix_next(bool first, StringNode* skip, StringNode* start, StringNode* stop,
                                  const char* pattern, bool fold) {
    return ring_find(false, true, first, skip, start, stop, pattern, fold);
}

StringNode* ring_find_text_next(bool first, StringNode* skip, StringNode* start, StringNode* stop,
                                const char* pattern, bool fold) {
    return ring_find(false, false, first, skip, start, stop, pattern, fold);
}
