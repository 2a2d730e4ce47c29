// Finding scripts, reading them line by line, includes and string files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "errors/error_report.h"
#include "model/form.h"
#include "platform/text_file.h"

// An optional include that could not be read whole. It was read on past the
// lines that failed; the first failure is kept here, to be raised after all
// unless the file turns out to be the form's history file, which the form
// then starts with as far as it could be read.
struct IncompleteInclude {
    std::string path;   // the file as it was opened
    ErrorRecord error;  // the record as the first failure left it (its place too)
};

// Reading the scripts of one form: the form being filled and where the
// reader stands in it (the source name and line counter live in the error
// record, which reports them).
struct ScriptReader {
    explicit ScriptReader(Form& filled) : form(filled) {}
    Form& form;
    int16_t depth = 0;          // read_script invocations active
    int16_t current_field = 0;  // number of the last field definition line
    int16_t screen_row = 1;     // row of the next format line
    int16_t tolerant_depth = 0;  // the depth of the optional include being read on past failures; 0: none
    std::optional<IncompleteInclude> incomplete;
};

// Searches a script (".zvl" rule, ZARVELPATH). On success the source name
// holds the path opened; on failure it holds the name as the search left it,
// and `searched`, when given, the directories tried, ", " between them ("."
// for the current one; empty when the name was absolute). `searched_only`:
// only the absolute directories of the search path are tried, not the name
// as given nor the current directory (a form for a command typed at the
// prompt, which a file where the user stands must not supply).
TextFile* open_script(const char* name, std::string* searched = nullptr, bool searched_only = false);
// Writes the can't-open message for a script the search did not find, with
// the reason and the directories it tried, and ends with status 1.
[[noreturn]] void fail_script_not_found(const char* name, int reason, const std::string& searched);
// Reads and dispatches every line of the open file (does not close it).
void read_script(ScriptReader& reader, TextFile* file);
// Options I and S: reads the file named at `text` (blanks skipped) into the
// script (field 0) or as a string file into `field`. Returns the position
// after the name.
const char* include_file(ScriptReader& reader, const char* text, char* scratch, bool optional, int field);
void load_string_file(ScriptReader& reader, TextFile* file, int field);
void clean_string_line(char* dest, const char* src);
bool match_keyword(const char* keyword, const char* text);

constexpr int SCRIPT_LINE_SIZE = 256;
