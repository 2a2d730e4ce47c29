#include "script/script_reader.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "errors/error_contexts.h"
#include "errors/error_report.h"
#include "script/field_definition.h"
#include "script/field_properties.h"
#include "model/field_kinds.h"
#include "model/records.h"
#include "platform/system.h"
#include "script/blocks.h"
#include "script/lexical.h"
#include "script/option_lines.h"
#include "text/sjis.h"


constexpr int SCRIPT_NAME_MAX = 79;  // the script name holds 79 bytes
constexpr int PATH_LIMIT = 80;       // a path of 80 bytes or more is refused
constexpr int NESTING_MAX = 8;       // read_script invocations at once
constexpr const char* DEFAULT_SEARCH_PATH = "/usr/lib/zarvel;/usr/local/lib/zarvel";
// A colon separates directories as in PATH (and in a list fish exports); a
// semicolon, a comma and blanks as in older search paths.
constexpr const char* SEARCH_PATH_SEPARATORS = " \t,;:";

static bool is_path_separator(char c) { return c == '/' || c == '\\'; }

// Whether the text, scanned by whole characters, holds a path separator, and
// whether its last character is one. A lead byte takes the byte after it, so
// a second byte 0x5C is never taken for a backslash.
static void scan_separators(const char* text, std::size_t len, bool& has, bool& ends) {
    has = ends = false;
    for (std::size_t i = 0; i < len;) {
        if (is_lead(text[i]) && i + 1 < len) {
            ends = false;
            i += 2;
            continue;
        }
        ends = is_path_separator(text[i]);
        if (ends) has = true;
        ++i;
    }
}

static bool is_absolute(const char* name) {
    return is_path_separator(name[0]) || (name[0] != '\0' && name[1] == ':');
}

TextFile* open_script(const char* name, std::string* searched_out, bool searched_only) {
    std::string unused;
    std::string& searched = searched_out ? *searched_out : unused;
    searched.clear();
    char path[PATH_LIMIT + 8];
    int len = sjis_cut_length(name, SCRIPT_NAME_MAX);
    std::memcpy(path, name, static_cast<std::size_t>(len));
    path[len] = '\0';

    // The extension rule looks at the last component only.
    int dot = -1;
    for (int i = 0; i < len;) {
        if (is_lead(path[i]) && i + 1 < len) {
            i += 2;
            continue;
        }
        if (is_path_separator(path[i])) {
            dot = -1;
        } else if (path[i] == '.') {
            dot = i;
        }
        ++i;
    }
    if (dot < 0) {
        if (len + 4 >= PATH_LIMIT) {
            set_source_name(path);
            errno = ENAMETOOLONG;
            return nullptr;
        }
        std::memcpy(path + len, ".zvl", 5);
        len += 4;
    } else if (dot == len - 1) {
        path[--len] = '\0';
    }
    set_source_name(path);

    if (!searched_only) {
        if (TextFile* file = text_open(path)) return file;
    } else {
        errno = ENOENT;
    }
    // A search that fails tells why the name as given could not be opened.
    const int reason = errno;
    if (is_absolute(path) && !searched_only) return nullptr;
    if (!searched_only) searched.assign(1, '.');

    const char* list = env_get("ZARVELPATH");
    if (!list) {
        // Without a path of its own the user's forms come first (when the
        // directory and the name fit), then the system's.
        list = DEFAULT_SEARCH_PATH;
        std::string user = user_form_directory();
        if (!user.empty() && user.size() + 1 + static_cast<std::size_t>(len) < PATH_LIMIT) {
            searched += (searched.empty() ? "" : ", ") + user;
            user += '/';
            user += path;
            if (TextFile* file = text_open(user.c_str())) {
                set_source_name(user.c_str());
                return file;
            }
        }
    }
    const char* p = list;
    for (;;) {
        const char* start = p;
        while (*p != '\0' && !std::strchr(SEARCH_PATH_SEPARATORS, *p)) ++p;
        std::string dir(start, p);
        while (*p != '\0' && std::strchr(SEARCH_PATH_SEPARATORS, *p)) ++p;

        bool has_separator, ends_in_separator;
        scan_separators(dir.data(), dir.size(), has_separator, ends_in_separator);
        bool append_slash = has_separator ? !ends_in_separator : !dir.empty();
        if (append_slash) dir += '/';
        if (dir.size() + static_cast<std::size_t>(len) >= PATH_LIMIT) {
            errno = reason;
            return nullptr;
        }
        // The empty directory is the current one, tried already; a relative
        // one depends on where the user stands.
        const bool skipped = searched_only && !is_absolute(dir.c_str());
        if (!dir.empty() && !skipped) {
            if (!searched.empty()) searched += ", ";
            searched.append(dir, 0, append_slash ? dir.size() - 1 : dir.size());
        }
        dir += path;
        if (TextFile* file = skipped ? nullptr : text_open(dir.c_str())) {
            set_source_name(dir.c_str());
            return file;
        }
        if (*p == '\0') {
            errno = reason;
            return nullptr;
        }
    }
}

void fail_script_not_found(const char* name, int reason, const std::string& searched) {
    fail_cannot_open_searched(name, reason, searched.c_str());
}

bool match_keyword(const char* keyword, const char* text) {
    for (;;) {
        if (fold_upper(*keyword) != fold_upper(*text)) return false;
        ++keyword;
        if (*keyword == '\0' || !(is_letter(text[1]) || is_digit(text[1]))) return true;
        ++text;
    }
}

// Reads the next physical line whole into `whole` and counts it; false at
// the end of the file.
static bool read_line(TextFile* file, std::string& whole) {
    if (!text_read_whole_line(file, whole)) return false;
    ++error_record.line;
    return true;
}

// A line longer than 255 bytes is error 109: read in parts it would become
// lines the script does not have, and the parsers keep their results in
// buffers of 256 bytes.
static void check_line_length(const std::string& line) {
    if (line.size() > static_cast<std::size_t>(TEXT_MAX)) raise_error(ERR_SCRIPT_LINE_TOO_LONG);
}

// Whether a line (from its first non-blank) is one of those that may be
// longer: a history line (the field mark, a number and h) and the string
// lines of a text field, as the history file writes them for values full
// of quotes and backslashes. They hold only history strings, each read into
// a bounded buffer.
// The strings of a selection are its labels and values, which are not cut.
static bool may_be_long(ScriptReader& reader, const char* p) {
    if (*p == '"' || *p == '\'') {
        const FieldEntry* entry = find_entry(&reader.form.definitions, reader.current_field);
        return !entry || !is_select_kind(entry->kind);
    }
    if (*p != reader.form.settings.field_mark || !is_digit(p[1])) return false;
    ++p;
    while (is_digit(*p)) ++p;
    return fold_upper(*p) == 'H' && !is_letter(p[1]);
}

// Reads the lines of a format or output block up to its terminator, a line
// whose first byte is '.'; end of file inside the block is error 106 / 107.
// An output line may be of any length: its literal text is kept in pieces.
static void read_block(ScriptReader& reader, TextFile* file, std::string& line, char* scratch, bool format) {
    for (;;) {
        if (!read_line(file, line)) raise_error(format ? ERR_FORMAT_BLOCK_OPEN : ERR_OUTPUT_BLOCK_OPEN);
        if (line[0] == '.') return;
        if (format) {
            check_line_length(line);
            read_format_line(reader.form, scratch, line.c_str(), reader.screen_row);
            append_line(&reader.form.screen_lines, scratch);
            ++reader.screen_row;
        } else {
            read_output_line(reader.form, scratch, line.c_str());
        }
    }
}

static void read_string_line(ScriptReader& reader, const char* text) {
    int field = reader.current_field;
    if (field == 0) raise_error(ERR_STRING_LINE_FIRST);
    FieldEntry* entry = find_entry(&reader.form.definitions, field);
    if (!entry) raise_error(ERR_NO_DEFINITION);
    if (takes_no_strings(entry->kind)) {
        raise_error_ctx(ERR_STRINGS_NOT_TAKEN, CTX_FIELD, field);
    }
    // The string lines of one text field in a row (a history file holds
    // thousands) share one history index instead of each walking the ring.
    if (!(entry->kind & KIND_SELECT) && !history_index_on(entry->strings)) history_index_begin(entry->strings);
    parse_string_line(reader.form, entry->strings, text, entry->kind);
}

// Hands one line to the reader of its kind (a block's keyword line reads
// the block).
static void read_one_line(ScriptReader& reader, TextFile* file, std::string& line, char* scratch) {
    const char* p = skip_blanks(line.c_str());
    if (*p == '\0' || *p == '#') return;
    if (!may_be_long(reader, p)) check_line_length(line);
    if (*p != '"' && *p != '\'') history_index_end();
    if (*p == '-') {
        read_option_line(reader, p + 1, scratch);
    } else if (*p == '"' || *p == '\'') {
        read_string_line(reader, p);
    } else if (match_keyword("format", p)) {
        read_block(reader, file, line, scratch, true);
    } else if (match_keyword("output", p)) {
        read_block(reader, file, line, scratch, false);
    } else if (is_property_line(reader.form.settings, p)) {
        parse_property_line(reader.form, p);
    } else if (*p == reader.form.settings.field_mark) {
        reader.current_field = static_cast<int16_t>(parse_field_definition(reader.form, p, scratch));
    } else {
        raise_error(ERR_LINE_KIND);
    }
}

// A line of an optional include read on past failures: an error of the
// script (not running out of memory, not a file that cannot be opened) is
// noted, the first one kept, and the reader goes on with the next line as
// if the failed one had not been there.
static void read_one_line_tolerantly(ScriptReader& reader, TextFile* file, std::string& line, char* scratch) {
    char source[sizeof error_record.source];
    std::memcpy(source, error_record.source, sizeof source);
    const int16_t line_number = error_record.line;
    const int16_t depth = reader.depth;
    try {
        read_one_line(reader, file, line, scratch);
    } catch (const ProgramExit& e) {
        if (e.status != 1 || error_record.number == 0) throw;
        if (!reader.incomplete) reader.incomplete = IncompleteInclude{source, error_record};
        history_index_end();
        reader.depth = depth;
        // Back in this file; a block's lines read before the failure stay read.
        if (std::strcmp(error_record.source, source) != 0) {
            std::memcpy(error_record.source, source, sizeof source);
            error_record.line = line_number;
        }
        error_record.number = 0;
        error_record.context[0] = '\0';
        error_record.context_en[0] = '\0';
        set_error_place(nullptr, 0);
    }
}

void read_script(ScriptReader& reader, TextFile* file) {
    if (++reader.depth > NESTING_MAX) {
        raise_error_ctx(ERR_NESTING_DEPTH, CTX_NESTING, NESTING_MAX - 1);
    }
    const bool tolerant = reader.depth == reader.tolerant_depth;
    char scratch[SCRIPT_LINE_SIZE];
    std::string line;
    while (read_line(file, line)) {
        if (tolerant) {
            read_one_line_tolerantly(reader, file, line, scratch);
        } else {
            read_one_line(reader, file, line, scratch);
        }
    }
    history_index_end();
    --reader.depth;
}

const char* include_file(ScriptReader& reader, const char* text, char* scratch, bool optional, int field) {
    if (*text == '\0') raise_error(ERR_INCLUDE_NAME_MISSING);
    const char* after = read_word(text, scratch, reader.form.settings.parameter_mark);

    char saved_name[sizeof error_record.source];
    std::memcpy(saved_name, error_record.source, sizeof saved_name);
    int16_t saved_line = error_record.line;
    error_record.line = 0;

    std::string searched;
    TextFileHandle file(open_script(scratch, &searched));
    if (!file) {
        std::memcpy(error_record.source, saved_name, sizeof saved_name);
        error_record.line = saved_line;
        if (optional) return after;
        fail_script_not_found(scratch, errno, searched);
    }
    if (field == 0) {
        // An optional include is read as far as it can be (a history a
        // session could not write whole, or one edited by hand); whether a
        // failure in it ends the program is decided once the script is read.
        const bool tolerant = optional && reader.tolerant_depth == 0;
        if (tolerant) reader.tolerant_depth = static_cast<int16_t>(reader.depth + 1);
        read_script(reader, file.get());
        if (tolerant) reader.tolerant_depth = 0;
    } else {
        load_string_file(reader, file.get(), field);
    }
    file.reset();
    std::memcpy(error_record.source, saved_name, sizeof saved_name);
    error_record.line = saved_line;
    return after;
}

namespace {
// Keeps the history index of one ring alive while a string file is loaded,
// and ends it however the loading ends.
struct HistoryIndexScope {
    bool active = false;
    void begin(StringNode* head) {
        history_index_begin(head);
        active = true;
    }
    ~HistoryIndexScope() {
        if (active) history_index_end();
    }
};
}  // namespace

void load_string_file(ScriptReader& reader, TextFile* file, int field) {
    std::string line;
    char text[SCRIPT_LINE_SIZE];
    FieldEntry* entry = nullptr;  // looked up at the first string
    HistoryIndexScope index;
    while (read_line(file, line)) {
        // Read in parts, a long line would be several strings, and in a
        // selection every label and value after it would change places.
        check_line_length(line);
        clean_string_line(text, line.c_str());
        if (text[0] == '\0') continue;
        if (!entry) {
            entry = find_entry(&reader.form.definitions, field);
            if (!entry) raise_error(ERR_NO_DEFINITION);
            if (takes_no_strings(entry->kind)) {
                raise_error_ctx(ERR_STRINGS_NOT_TAKEN, CTX_FIELD, field);
            }
            if (!is_select_kind(entry->kind)) index.begin(entry->strings);
        }
        if (is_select_kind(entry->kind)) {
            ring_insert(entry->strings, text);
        } else if (history_add(entry->strings, text, reader.form.history_settings.dedup) < 0 &&
                   reader.form.settings.low_memory_stop) {
            raise_error(ERR_LOW_MEMORY_STRING);
        }
    }
}

void clean_string_line(char* dest, const char* src) {
    const char* s = src;
    int n = 0;
    while (*s != '\0' && *s != '\n') {
        char c = *s;
        if (c == '\t') {
            dest[n++] = ' ';
            ++s;
        } else if (is_lead(c)) {
            s = take_double_byte(s, [&](char lead, char second) {
                dest[n++] = lead;
                dest[n++] = second;
            });
        } else {
            if (is_print(c)) dest[n++] = c;
            ++s;
        }
    }
    dest[n] = '\0';
}
