#include "script/option_lines.h"

#include <cstring>
#include <string>

#include "errors/error_contexts.h"
#include "errors/error_report.h"
#include "model/records.h"
#include "script/key_definitions.h"
#include "script/lexical.h"
#include "script/script_reader.h"
#include "script/setting_rules.h"
#include "text/sjis.h"
#include "terminal/terminal_strings.h"


// Whether text begins with `word` (upper case), letters compared without
// regard to case.
static bool starts_with_folded(const char* text, const char* word) {
    // Only the length of word is compared, so text may go on after it.
    for (; *word; ++word, ++text) {
        if (fold_upper(*text) != *word) return false;
    }
    return true;
}

const char* set_terminal_type(Settings& settings, const char* text) {
    uint16_t type = 0;
    if (starts_with_folded(text, "PC98") || starts_with_folded(text, "98")) {
        type = TERM_PC98;
    } else if (starts_with_folded(text, "J3")) {
        type = TERM_J3;
    } else if (starts_with_folded(text, "FM") || starts_with_folded(text, "OA")) {
        type = TERM_FMOA;
    } else {
        raise_error(ERR_TERMINAL_TYPE_UNKNOWN);
    }
    // The type is added to those set earlier, while the terminal strings are chosen for this type
    // alone. The loop below then skips the rest of the word, so a longer name with a known
    // beginning is accepted.
    settings.terminal_type |= type;
    term_use_type_strings(type);
    while (*text != '\0' && !is_blank(*text) && *text != '#') ++text;
    return text;
}

// f and H: reads a file-name word into the setting. `p` is just after the
// letter and its '+'. `unset`: as read_word gives it.
static const char* set_string_option(Settings& settings, std::string& setting, char* scratch, const char* p,
                                     char letter, std::string* unset = nullptr) {
    p = skip_blanks(p);
    if (*p == '\0') raise_error_ctx(ERR_FILE_NAME_MISSING, CTX_OPTION, letter);
    p = read_word(p, scratch, settings.parameter_mark, unset);
    set_file_name(settings, setting, scratch);
    return p;
}

// Reads the number after blanks; raises `error` when no digit is there.
static const char* read_required_number(const char* p, int& value, ErrorNumber error) {
    p = skip_blanks(p);
    if (!is_digit(*p)) raise_error(error);
    return read_number(p, value);
}

// Puts (number, kind) on an entry list, replacing an earlier entry for it.
static void replace_entry(FieldEntry* list, int number, uint16_t kind) {
    if (find_entry(list, number)) delete_entry(list, number);
    // The entry gets an empty text and an empty ring, so the number and the kind are all that is
    // passed for it.
    StringNode collected;
    ring_init(&collected);
    add_entry(list, number, kind, 0, 0, "", &collected);
}

// Applies a flag letter; false when c is none.
static bool apply_flag(Settings& settings, char c) {
    switch (c) {
    case 'l': settings.keep_values = true; break;
    case 'P': settings.command_output_mode = 0; break;
    case 'q': settings.quote_references = true; break;
    case 'K': settings.terminal_options |= TOPT_FKEY_TAKEOVER; break;
    case 'V': settings.terminal_options |= TOPT_SCREEN_SAVE; break;
    case 'X': settings.terminal_options |= TOPT_MODE_SWITCH; break;
    case 'J': settings.input_method_control = false; break;
    case 'E': error_record.to_stdout = true; break;
    case 'Q': settings.quick_output = true; break;
    case 'M': settings.low_memory_stop = false; break;
    case 'D': settings.debug_report = true; break;
    case 'W': settings.wait_after_run = true; break;
    case 'R': settings.replace_defaults = true; break;
    default: return false;
    }
    return true;
}

// Applies the argument letter at p, if it is one, and returns the position
// after its argument; any other character is left unconsumed.
static const char* apply_argument(ScriptReader& reader, const char* p, char* scratch, int& field) {
    Settings& settings = reader.form.settings;
    HistorySettings& history_settings = reader.form.history_settings;
    const char letter = *p;
    int value = 0;
    switch (letter) {
    case 'c':
    case 'b':
    case 'p': {
        p = skip_blanks(p + 1);
        if (*p == '\0') raise_error(letter == 'c' ? ERR_FIELD_MARK_MISSING : letter == 'b' ? ERR_NARROWING_MARK_MISSING : ERR_PARAMETER_MARK_MISSING);
        if (letter == 'c') set_field_mark(settings, *p);
        else if (letter == 'b') set_narrowing_mark(settings, *p);
        else set_parameter_mark(settings, *p);
        return p + 1;
    }
    case 't':
        p = read_required_number(p + 1, value, ERR_TAB_WIDTH_MISSING);
        settings.tab_width = static_cast<int16_t>(value);
        return p;
    case 'r':
        p = read_required_number(p + 1, value, ERR_RUN_COUNTER_MISSING);
        settings.run_counter = static_cast<int16_t>(value);
        return p;
    case 'L':
        p = read_required_number(p + 1, value, ERR_SCREEN_LINES_MISSING);
        settings.screen_lines = static_cast<int16_t>(value);
        return p;
    case 'm': {
        p = read_required_number(p + 1, value, ERR_HISTORY_LIMIT_MISSING);
        const char* q = skip_blanks(p);
        if (is_digit(*q)) {
            int limit = 0;
            p = read_number(q, limit);
            replace_entry(&reader.form.history_limits, value, static_cast<uint16_t>(limit));
        } else {
            history_settings.history_limit = static_cast<int16_t>(value);
        }
        return p;
    }
    case 'h': {
        ++p;
        const char* q = skip_blanks(p);
        if (is_digit(*q)) {
            p = read_number(q, value);
            replace_entry(&reader.form.no_history, value, 0);
        } else {
            history_settings.history_recording = false;
        }
        return p;
    }
    case 'w': {
        // Optionally a row after blanks; without one the blanks stay for
        // what follows the option.
        ++p;
        const char* q = skip_blanks(p);
        if (is_digit(*q)) {
            p = read_number(q, value);
            settings.preview_row = static_cast<int16_t>(value);
        } else {
            settings.preview_row = PREVIEW_LAST_ROW;
        }
        return p;
    }
    case 'i':  // leave the form after so many seconds without a key
        return read_timeout_seconds(skip_blanks(p + 1), settings);
    case 'u':
        p = skip_blanks(p + 1);
        if (*p == '+') history_settings.dedup = true;
        else if (*p == '-') history_settings.dedup = false;
        else raise_error(ERR_DEDUP_SWITCH);
        return p + 1;
    case 's':
        p = skip_blanks(p + 1);
        if (*p < '0' || *p > '4') raise_error(ERR_SEARCH_LEVEL);
        settings.search_level = static_cast<int16_t>(*p - '0');
        return p + 1;
    case 'f':
        ++p;
        if (*p == '+') {
            settings.output_append = true;
            ++p;
        }
        p = set_string_option(settings, settings.output_file, scratch, p, 'f');
        settings.has_output_file = true;
        return p;
    case 'H':
        p = set_string_option(settings, settings.history_file, scratch, p + 1, 'H', &settings.history_file_unset);
        settings.has_history_file = true;
        settings.history_mark = settings.field_mark;
        return p;
    case 'I':
    case 'S': {
        ++p;
        bool optional = *p == '?';
        if (optional) ++p;
        p = skip_blanks(p);
        if (letter == 'S') {
            if (field == 0) raise_error(ERR_STRING_FILE_FIRST);
            return include_file(reader, p, scratch, optional, field);
        }
        p = include_file(reader, p, scratch, optional, 0);
        // An included script may define fields; a later S of this line
        // loads into the field it left current.
        field = reader.current_field;
        return p;
    }
    case 'T':
        return set_terminal_type(settings, skip_blanks(p + 1));
    case 'k':
        return read_key_definition(reader.form.keys, p + 1, scratch);
    case 'F':
        return read_function_key_definition(skip_blanks(p + 1), scratch);
    default:
        return p;
    }
}

void read_option_line(ScriptReader& reader, const char* text, char* scratch) {
    int field = reader.current_field;
    const char* p = text;
    for (;;) {
        // p is just after an option's '-'.
        if (*p == '\0' || is_blank(*p)) raise_error(ERR_OPTION_LINE_EMPTY);
        if (*p == '#') raise_error(ERR_OPTION_LINE_COMMENT);
        while (*p != '#' && apply_flag(reader.form.settings, *p)) ++p;
        if (*p == '#') return;  // the rest of the line is a comment
        // If the flags ran up to a blank or the end, nothing is consumed here. An unknown letter
        // is not consumed either, and the separation check below reports it.
        p = apply_argument(reader, p, scratch, field);
        if (*p == '\0' || *p == '#') return;
        // Example: in "lqt 4 -E" the flags l and q are applied, t takes 4, the blank passes this
        // check and the loop goes on with E. In "t4E" the E directly after the number is an error.
        if (!is_blank(*p)) raise_error_ctx(ERR_OPTION_UNSEPARATED, CTX_CHAR, *p);
        p = skip_blanks(p);
        if (*p == '\0' || *p == '#') return;
        if (*p != '-') raise_error_ctx(ERR_OPTION_EXPECTED, CTX_CHAR, *p);
        ++p;
    }
}
