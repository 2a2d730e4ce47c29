#include "script/setting_rules.h"

#include <cstring>

#include "errors/error_report.h"
#include "model/records.h"
#include "text/sjis.h"

// The heap copy of a file name setting.
static char*& file_name_block(Settings& settings, const std::string& setting) {
    return &setting == &settings.history_file ? settings.history_file_block : settings.output_file_block;
}

void set_file_name(Settings& settings, std::string& setting, const char* name) {
    char*& block = file_name_block(settings, setting);
    model_free(block);
    block = nullptr;
    std::size_t size = std::strlen(name) + 1;
    block = static_cast<char*>(model_alloc(size, OOM_FILE_NAME));
    std::memcpy(block, name, size);
    setting = block;
}

// A mark must be a printable single byte (is_print: ASCII 0x20-0x7E or
// half-width katakana 0xA0-0xDF); the parameter mark also must not be a
// possible second byte of a double-byte character (is_trail).
static bool digit_or_bracket(char c) { return c == '[' || is_digit(c); }

void set_field_mark(Settings& settings, char c) {
    if (!is_print(c)) raise_error(ERR_FIELD_MARK_UNPRINTABLE);
    if (c == '#' || c == '-' || c == '"' || c == '\'' || c == '\\') raise_error(ERR_FIELD_MARK_RESERVED);
    if (digit_or_bracket(c)) raise_error(ERR_FIELD_MARK_DIGIT);
    if (c == settings.narrowing_mark || c == settings.parameter_mark) raise_error(ERR_FIELD_MARK_TAKEN);
    settings.field_mark = c;
}

void set_narrowing_mark(Settings& settings, char c) {
    if (!is_print(c)) raise_error(ERR_NARROWING_MARK_UNPRINTABLE);
    if (c == '#' || c == '"' || c == '\'' || c == '\\') raise_error(ERR_NARROWING_MARK_RESERVED);
    if (digit_or_bracket(c)) raise_error(ERR_NARROWING_MARK_DIGIT);
    if (c == settings.field_mark) raise_error(ERR_NARROWING_MARK_TAKEN);
    settings.narrowing_mark = c;
}

void set_parameter_mark(Settings& settings, char c) {
    if (!is_print(c)) raise_error(ERR_PARAMETER_MARK_UNPRINTABLE);
    if (c == '\\') raise_error(ERR_PARAMETER_MARK_BACKSLASH);
    if (c == settings.field_mark) raise_error(ERR_PARAMETER_MARK_TAKEN);
    if (is_trail(c)) raise_error(ERR_PARAMETER_MARK_TRAIL);
    settings.parameter_mark = c;
}

const char* read_timeout_seconds(const char* text, Settings& settings) {
    if (!is_digit(*text)) raise_error(ERR_TIMEOUT_SECONDS);
    long value = 0;
    for (; is_digit(*text); ++text) {
        value = value * 10 + (*text - '0');
        if (value > 86400) value = 86400;  // longer is as good as none
    }
    settings.timeout_seconds = static_cast<int32_t>(value);
    return text;
}
