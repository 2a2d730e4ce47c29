#include "errors/error_report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "platform/state_reset.h"
#include "platform/streams.h"
#include "platform/system.h"
#include "platform/text_file.h"
#include "text/sjis.h"

ErrorRecord error_record;

// Copies text cut to cap bytes without splitting a double-byte character;
// a lone lead byte (shown by " (`%c')", or in a file name) is kept.
static void copy_cut(char* dest, const char* text, std::size_t cap) {
    int n = sjis_cut_length(text, static_cast<int>(cap));
    std::memcpy(dest, text, static_cast<std::size_t>(n));
    dest[n] = '\0';
}

void reset_error_record() { error_record = ErrorRecord{}; }
static const StateReset state_reset{"error record", ResetStage::errors, reset_error_record};

void raise_error(ErrorNumber number) {
    error_record.number = static_cast<int16_t>(number);
    error_record.context[0] = '\0';
    error_record.context_en[0] = '\0';
    throw ProgramExit{1};
}

void raise_error_ctx(ErrorNumber number, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    copy_cut(error_record.context, text, sizeof error_record.context - 1);
    error_record.context_en[0] = '\0';
    error_record.number = static_cast<int16_t>(number);
    throw ProgramExit{1};
}

void raise_error_ctx(ErrorNumber number, const ContextWords& words, int value) {
    char text[64];
    std::snprintf(text, sizeof text, words.en, value);
    copy_cut(error_record.context_en, text, sizeof error_record.context_en - 1);
    std::snprintf(text, sizeof text, words.ja, value);
    copy_cut(error_record.context, text, sizeof error_record.context - 1);
    error_record.number = static_cast<int16_t>(number);
    throw ProgramExit{1};
}

void set_error_place(const char* source, int line) {
    error_record.about_source = source;
    error_record.about_line = static_cast<int16_t>(line);
}

void raise_out_of_memory(OomSite site) {
    error_record.oom_site = static_cast<int16_t>(site);
    throw ProgramExit{2};
}

[[noreturn]] static void fail_with_reason(const char* what, const char* name, int reason) {
    message_stream().printf("zarvel error: can't %s `%s': %s\n", what, name, reason_text(reason).c_str());
    exit_program(1);
}

void fail_cannot_open(const char* name, int reason) { fail_with_reason("open", name, reason); }
void fail_cannot_write(const char* name, int reason) { fail_with_reason("write", name, reason); }
void fail_cannot_execute(const char* name, int reason) { fail_with_reason("execute", name, reason); }

void fail_cannot_open_searched(const char* name, int reason, const char* searched) {
    message_stream().printf("zarvel error: can't open `%s': %s\n", name, reason_text(reason).c_str());
    if (*searched && !messages_in_japanese()) message_stream().printf("searched: %s\n", searched);
    exit_program(1);
}

void fail_cannot_open_then(const char* name, int reason, const std::string& next_line) {
    message_stream().printf("zarvel error: can't open `%s': %s\n", name, reason_text(reason).c_str());
    message_stream().printf("zarvel: %s\n", next_line.c_str());
    exit_program(1);
}

void flush_or_fail(OutStream& stream, const char* name) {
    if (!stream.flush()) fail_cannot_write(name, stream.error());
}

void set_source_name(const char* name) {
    copy_cut(error_record.source, name, sizeof error_record.source - 1);
}

const char* kept_source_name() {
    // Few names: one per file read. A set keeps each once, at a fixed place.
    static std::set<std::string> names;
    return names.insert(error_record.source).first->c_str();
}

// Whether `name` is longer than `suffix` and ends with it, ASCII letters in
// either case.
static bool has_suffix_in_any_case(const std::string& name, std::string_view suffix) {
    if (name.size() <= suffix.size()) return false;
    std::size_t at = name.size() - suffix.size();
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = name[at + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
        if (c != suffix[i]) return false;
    }
    return true;
}

void set_message_file(const std::string& program_path) {
    std::size_t n = program_path.size();
    if (has_suffix_in_any_case(program_path, ".exe")) {
        // The new suffix follows the case of the old one, letter by letter,
        // so that ZARVEL.EXE finds ZARVEL.HLP on a case-sensitive system.
        std::string path = program_path.substr(0, n - 3);
        const char* hlp = "hlp";
        for (int i = 0; i < 3; ++i) {
            bool upper = program_path[n - 3 + i] >= 'A' && program_path[n - 3 + i] <= 'Z';
            path += upper ? static_cast<char>(hlp[i] - 0x20) : hlp[i];
        }
        error_record.message_file = path;
    } else {
        error_record.message_file = program_path + ".hlp";
    }
}

// The message language: the first set and non-empty of LC_ALL, LC_MESSAGES
// and LANG; Japanese when it starts with "ja".
bool messages_in_japanese() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = env_get(name);
        if (value && *value) return std::strncmp(value, "ja", 2) == 0;
    }
    return false;
}

// Opens the message file: the one named beside the program, else the same
// name in ../share/zarvel/ of the program's directory (an installed
// program). In each place the English file (".en" before ".hlp") comes
// first unless the message language is Japanese; `english` tells which
// was opened.
static TextFile* open_message_file(bool& english) {
    const std::string& path = error_record.message_file;
    std::size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = path.substr(dir.size());
    std::string english_name;
    std::size_t n = name.size();
    if (has_suffix_in_any_case(name, ".hlp") && !messages_in_japanese())
        english_name = name.substr(0, n - 4) + ".en" + name.substr(n - 4);
    for (const std::string& place : {dir, dir + "../share/zarvel/"}) {
        english = true;
        if (!english_name.empty())
            if (TextFile* file = text_open((place + english_name).c_str())) return file;
        english = false;
        if (TextFile* file = text_open((place + name).c_str())) return file;
    }
    english = !messages_in_japanese();
    return nullptr;
}

// Looks the message up; false when no message file can be opened. A number
// the file does not hold gives `missing`. `english` tells the language of
// the report: that of the file found, or without one, that of the locale.
static bool find_message(int number, std::string& message, bool& english,
                         const char* missing = "unknown error") {
    english = !messages_in_japanese();
    if (error_record.message_file.empty()) return false;
    TextFile* file = open_message_file(english);
    if (!file) return false;
    message = missing;
    char line[80];  // lines are read in pieces of 79 bytes
    while (text_read_line(file, line, sizeof line)) {
        if (line[0] == '#') continue;
        if (std::atoi(line) != number) continue;
        char* end = std::strchr(line, '\n');
        if (end) *end = '\0';
        const char* colon = std::strchr(line, ':');
        message = colon ? colon + 1 : "";
        break;
    }
    text_close(file);
    return true;
}

std::string program_message(MessageNumber number, const char* fallback) {
    std::string message;
    bool english = false;
    if (!find_message(number, message, english, fallback)) return fallback;
    return message;
}

std::string program_message(MessageNumber number, const char* fallback, std::initializer_list<std::string> values) {
    std::string text = program_message(number, fallback);
    std::size_t from = 0;
    for (const std::string& value : values) {
        std::size_t at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

std::string error_text(const ErrorRecord& record) {
    std::string message;
    bool english = false;
    if (!find_message(record.number, message, english)) message = "error number " + std::to_string(record.number);
    return message + (english && record.context_en[0] ? record.context_en : record.context);
}

void report_error() {
    // The message file is read within bounds; passing one only ends it.
    text_set_limit_handler(nullptr);
    if (error_record.oom_site != 0) {
        message_stream().printf("zarvel error: out of memory (#%d)\n", error_record.oom_site);
        message_stream().flush();
        return;
    }
    if (error_record.number == 0) return;
    OutStream& out = error_record.to_stdout ? std_output() : message_stream();
    std::string message;
    bool english = false;
    bool found = find_message(error_record.number, message, english);
    // The Japanese report names where reading stopped, as it always has; the
    // English one names the definition an error of linking is about.
    const char* source = error_record.source;
    int line = error_record.line;
    if (english && error_record.about_source) {
        source = error_record.about_source;
        line = error_record.about_line;
    }
    if (!found) {
        out.printf("Error %s %d: error number %d\n", source, line, error_record.number);
    } else {
        const char* context = english && error_record.context_en[0] ? error_record.context_en
                                                                    : error_record.context;
        out.printf("Error %s %d: ", source, line);
        out.printf("%s%s\n", message.c_str(), context);
    }
    if (!error_record.detail.empty()) out.printf("  %s\n", error_record.detail.c_str());
    out.flush();
}
