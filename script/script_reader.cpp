#include "script/script_reader.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "errors/error_contexts.h"
#include "errors/error_report.h"
#include "script/field_definition.h"
#include "model/field_kinds.h"
#include "model/records.h"
#include "platform/system.h"
#include "script/blocks.h"
#include "script/lexical.h"
#include "script/option_lines.h"
#include "script/settings.h"
#include "text/sjis.h"


constexpr int SCRIPT_NAME_MAX = 79;  // the script name holds 79 bytes
constexpr int PATH_LIMIT = 80;       // a path of 80 bytes or more is refused
constexpr int NESTING_MAX = 8;       // read_script invocations at once
constexpr const char* DEFAULT_SEARCH_PATH = "/usr/lib/zarvel;/usr/local/lib/zarvel";
constexpr const char* SEARCH_PATH_SEPARATORS = " \t,;";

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

TextFile* open_script(const char* name) {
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

    if (TextFile* file = text_open(path)) return file;
    // A search that fails tells why the name as given could not be opened.
    const int reason = errno;
    if (is_absolute(path)) return nullptr;

    const char* list = env_get("ZARVELPATH");
    if (!list) list = DEFAULT_SEARCH_PATH;
    const char* p = list;
    for (;;) {
        const char* start = p;
        while (*p != '\0' && !std::strchr(SEARCH_PATH_SEPARATORS, *p)) ++p;
        std::string dir(start, p);
        while (*p != '\0' && std::strchr(SEARCH_PATH_SEPARATORS, *p)) ++p;

        bool has_separator, ends_in_separator;
        scan_separators(dir.data(), dir.size(), has_separator, ends_in_separator);
        bool append_slash = has_separator ? !ends_in_separator : (!dir.empty() && dir.back() != ':');
        if (append_slash) dir += '/';
        if (dir.size() + static_cast<std::size_t>(len) >= PATH_LIMIT) {
            errno = reason;
            return nullptr;
        }
        dir += path;
        if (TextFile* file = text_open(dir.c_str())) {
            set_source_name(dir.c_str());
            return file;
        }
        if (*p == '\0') {
            errno = reason;
            return nullptr;
        }
    }
}

bool match_keyword(const char* keyword, const char* text) {
    for (;;) {
        if (fold_upper(*keyword) != fold_upper(*text)) return false;
        ++keyword;
        if (*keyword == '\0' || !(is_letter(text[1]) || is_digit(text[1]))) return true;
        ++text;
    }
}

// Reads the lines of a format or output block up to its terminator, a line
// whose first byte is '.'; end of file inside the block is error 106 / 107.
static void read_block(ScriptReader& reader, TextFile* file, char* line, char* scratch, bool format) {
    for (;;) {
        if (!text_read_line(file, line, SCRIPT_LINE_SIZE)) raise_error(format ? ERR_FORMAT_BLOCK_OPEN : ERR_OUTPUT_BLOCK_OPEN);
        ++error_record.line;
        cut_line_end(line);
        if (line[0] == '.') return;
        if (format) {
            read_format_line(reader.form, scratch, line, reader.screen_row);
            append_line(&reader.form.screen_lines, scratch);
            ++reader.screen_row;
        } else {
            read_output_line(reader.form, scratch, line);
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
    parse_string_line(entry->strings, text, entry->kind);
}

void read_script(ScriptReader& reader, TextFile* file) {
    if (++reader.depth > NESTING_MAX) {
        raise_error_ctx(ERR_NESTING_DEPTH, CTX_NESTING, NESTING_MAX - 1);
    }
    char line[SCRIPT_LINE_SIZE];
    char scratch[SCRIPT_LINE_SIZE];
    while (text_read_line(file, line, sizeof line)) {
        ++error_record.line;
        cut_line_end(line);
        const char* p = skip_blanks(line);
        if (*p == '\0' || *p == '#') continue;
        if (*p != '"' && *p != '\'') history_index_end();
        if (*p == '-') {
            read_option_line(reader, p + 1, scratch);
        } else if (*p == '"' || *p == '\'') {
            read_string_line(reader, p);
        } else if (match_keyword("format", p)) {
            read_block(reader, file, line, scratch, true);
        } else if (match_keyword("output", p)) {
            read_block(reader, file, line, scratch, false);
        } else if (*p == settings.field_mark) {
            reader.current_field = static_cast<int16_t>(parse_field_definition(reader.form, p, scratch));
        } else {
            raise_error(ERR_LINE_KIND);
        }
    }
    history_index_end();
    --reader.depth;
}

const char* include_file(ScriptReader& reader, const char* text, char* scratch, bool optional, int field) {
    if (*text == '\0') raise_error(ERR_INCLUDE_NAME_MISSING);
    const char* after = read_word(text, scratch);

    char saved_name[sizeof error_record.source];
    std::memcpy(saved_name, error_record.source, sizeof saved_name);
    int16_t saved_line = error_record.line;
    error_record.line = 0;

    TextFileHandle file(open_script(scratch));
    if (!file) {
        std::memcpy(error_record.source, saved_name, sizeof saved_name);
        error_record.line = saved_line;
        if (optional) return after;
        fail_cannot_open(scratch, errno);
    }
    if (field == 0) {
        read_script(reader, file.get());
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
    char line[SCRIPT_LINE_SIZE];
    char text[SCRIPT_LINE_SIZE];
    FieldEntry* entry = nullptr;  // looked up at the first string
    HistoryIndexScope index;
    while (text_read_line(file, line, sizeof line)) {
        ++error_record.line;
        clean_string_line(text, line);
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
        } else if (history_add(entry->strings, text) < 0 && settings.low_memory_stop) {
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
