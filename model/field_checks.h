// What the property lines of a script say about a field: its name and its
// checks, and running the checks on a value. A field's checks run in the
// order written and stop at the first that fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"

// The longest a check program may take before it counts as failed.
constexpr int CHECK_PROGRAM_SECONDS = 5;

struct CompiledPattern;  // an extended regular expression known to compile

struct FieldCheck {
    enum Kind { REQUIRED, MATCH, LENGTH, RANGE, ONEOF, PROGRAM } kind;
    std::string message;             // the script's own message (Shift-JIS); empty: the generic one
    std::vector<std::string> words;  // MATCH: the pattern; ONEOF: the allowed values; PROGRAM: the program and its arguments
    double low = 0;                  // LENGTH (characters), RANGE: the bounds, both included
    double high = 0;
    std::shared_ptr<CompiledPattern> pattern;  // MATCH
};

struct FieldProperties {
    int16_t number = 0;
    std::string name;  // empty: none given
    std::vector<FieldCheck> checks;
    const char* source = "";  // where its first property line was read, for errors after reading
    int16_t line = 0;
};

// Checks that a pattern (Shift-JIS, matched as bytes against the whole
// value) compiles; nullptr and the reason in `why` when it does not.
std::shared_ptr<CompiledPattern> compile_pattern(const std::string& pattern, std::string& why);
bool pattern_matches(const CompiledPattern& pattern, std::string_view text);

// The properties of every field that has property lines, in the order the
// fields were first named.
class FieldPropertyList {
public:
    FieldProperties* find(int number);
    const FieldProperties* find(int number) const;
    // The entry of the field, made when it has none yet.
    FieldProperties& entry(int number, const char* source, int line);
    // The number of the field named `name`; 0 when none is.
    int number_of(std::string_view name) const;
    const std::vector<FieldProperties>& all() const { return list_; }
    void clear() { list_.clear(); }

private:
    std::vector<FieldProperties> list_;
};

// Why a field's value fails a check, and where in the value (a byte offset;
// -1 when no place is known).
struct CheckFailure {
    bool failed = false;
    std::string why;  // Shift-JIS, in the message language
    int position = -1;
};

// Runs the field's checks on `value` (the text the field gives the command
// lines); the first failure, or none.
CheckFailure check_value(const FieldProperties& properties, const Field* f, std::string_view value);
// The field's name for messages: its name when it has one, else its number.
std::string field_label(const FieldPropertyList& properties, int number);
