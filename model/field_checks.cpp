/*
 * Runs the checks that a script attaches to a field and keeps the list that ties a field's number
 * to its name and checks. A pattern is compiled once when it is read, to report a bad one early,
 * and again for each match. When a value is tested, check_value walks the field's checks in order
 * and hands each to run_check, which tests it directly or passes it to an outside program through
 * run_program. A failure carries a message and, where one is known, a byte offset into the value;
 * a default CheckFailure means the value passed.
 */
#include "model/field_checks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex.h>

#include "errors/error_report.h"
#include "model/field_kinds.h"
#include "platform/check_program.h"
#include "platform/locale_codec.h"
#include "text/sjis.h"

// A pattern that compiles, kept as its anchored text: it is compiled for
// each match and freed after it, so that a form of many patterns does not
// hold the matcher's state of every one (glibc's grows with each match).
struct CompiledPattern {
    std::string whole;
};

namespace {

// Compiles into `regex`; 0 or regcomp's error.
int compile(const std::string& whole, regex_t& regex) { return regcomp(&regex, whole.c_str(), REG_EXTENDED | REG_NOSUB); }

}  // namespace

// On success only the anchored text is kept and `why` is left as it was.
std::shared_ptr<CompiledPattern> compile_pattern(const std::string& pattern, std::string& why) {
    // Anchored at both ends: the whole value must match.
    auto compiled = std::make_shared<CompiledPattern>();
    // The parentheses keep an alternation inside both anchors: a|b becomes ^(a|b)$, whereas ^a|b$
    // would also accept "ax".
    compiled->whole = "^(" + pattern + ")$";
    regex_t regex;
    // regerror needs the same regex_t the failed compile was given. Only a successful compile
    // leaves something for regfree.
    if (int failed = compile(compiled->whole, regex)) {
        char text[256];
        regerror(failed, &regex, text, sizeof text);
        why = text;
        return nullptr;
    }
    regfree(&regex);
    return compiled;
}

// A pattern that fails to compile here, for instance for lack of memory, counts as no match, so
// the check refuses the value.
bool pattern_matches(const CompiledPattern& pattern, std::string_view text) {
    regex_t regex;
    if (compile(pattern.whole, regex) != 0) return false;
    // regexec wants a terminated string, which a string_view does not promise, hence the copy.
    std::string value(text);
    bool matched = regexec(&regex, value.c_str(), 0, nullptr, 0) == 0;
    regfree(&regex);
    return matched;
}

// The pointer goes into the vector, so it holds only until an entry is added or the list is
// cleared.
FieldProperties* FieldPropertyList::find(int number) {
    for (FieldProperties& p : list_)
        if (p.number == number) return &p;
    return nullptr;
}

const FieldProperties* FieldPropertyList::find(int number) const {
    for (const FieldProperties& p : list_)
        if (p.number == number) return &p;
    return nullptr;
}

// `source` and `line` are used only when the entry is made, so a later property line for the same
// field leaves the first place standing. The text of `source` is not copied and must outlive the
// list. The reference returned is good until the next new entry.
FieldProperties& FieldPropertyList::entry(int number, const char* source, int line) {
    if (FieldProperties* p = find(number)) return *p;
    FieldProperties p;
    p.number = static_cast<int16_t>(number);
    p.source = source;
    p.line = static_cast<int16_t>(line);
    list_.push_back(std::move(p));
    return list_.back();
}

// Unnamed entries are skipped, so an empty name finds no field. If two fields share a name, the
// one listed first is found.
int FieldPropertyList::number_of(std::string_view name) const {
    for (const FieldProperties& p : list_)
        if (!p.name.empty() && p.name == name) return p.number;
    return 0;
}

std::string field_label(const FieldPropertyList& properties, int number) {
    const FieldProperties* p = properties.find(number);
    if (p && !p->name.empty()) return p->name;
    return std::to_string(number);
}

namespace {

// Characters, a double-byte character counting one.
int character_count(std::string_view text) {
    // A lead byte takes the byte after it along; one that ends the text has no partner and counts
    // as a character by itself.
    int n = 0;
    for (std::size_t i = 0; i < text.size(); ++i, ++n)
        if (is_lead(text[i]) && i + 1 < text.size()) ++i;
    return n;
}

// The byte offset of character `count`, or the end.
int offset_of_character(std::string_view text, int count) {
    // Steps by the same rule as character_count, so counts and offsets agree: in a double-byte
    // character followed by "ab", two characters end at offset 3.
    std::size_t i = 0;
    for (int n = 0; i < text.size() && n < count; ++n) i += is_lead(text[i]) && i + 1 < text.size() ? 2 : 1;
    return static_cast<int>(i);
}

// Bounds are doubles even for lengths; this format shows 3 as "3" and 0.5 as "0.5", without
// trailing zeros.
std::string figure(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// A number text as the number editor makes it ("-", "." and "" are none).
bool number_of(std::string_view text, double& value) {
    // strtod needs a terminated string. Everything from the first non-blank on must be used up, so
    // "12x" is no number, and infinities and NaN are refused too.
    std::string s(text);
    std::size_t start = s.find_first_not_of(' ');
    if (start == std::string::npos) return false;
    const char* begin = s.c_str() + start;
    char* end = nullptr;
    value = std::strtod(begin, &end);
    return end != begin && *end == '\0' && std::isfinite(value);
}

std::string quoted_list(const std::vector<std::string>& words) {
    std::string list;
    for (const std::string& w : words) {
        if (!list.empty()) list += ", ";
        list += "'" + w + "'";
    }
    return list;
}

// The program's message is in the locale's encoding; the form's texts are
// Shift-JIS.
CheckFailure run_program(const FieldCheck& check, std::string_view value) {
    // The value goes last, after the script's own arguments, and all of them are turned from
    // Shift-JIS into the locale's encoding first.
    std::vector<std::string> words;
    for (const std::string& w : check.words) words.push_back(codec_out(w));
    words.push_back(codec_out(value));
    CheckRun run = run_check_program(words, CHECK_PROGRAM_SECONDS * 1000);
    // Only a normal exit with status 0 accepts the value; a signal, a timeout or a failed start
    // refuses it.
    if (run.kind == CheckRun::EXITED && run.number == 0) return {};
    CheckFailure failure{true, "", -1};
    const std::string& program = check.words[0];
    // Failing to start and timing out are reported as such even when the script has its own
    // message, since neither is a verdict on the value. After a real refusal the script's message
    // comes first, then the program's first line, then the exit status or signal.
    if (run.kind == CheckRun::NOT_STARTED) {
        failure.why = program_message(MSG_CHECK_NOT_STARTED, "the check program %s cannot be started", {program}) +
                      ": " + reason_text(run.number);
    } else if (run.kind == CheckRun::TIMED_OUT) {
        failure.why = program_message(MSG_CHECK_HUNG, "the check program %s gave no answer within %s seconds",
                                      {program, std::to_string(CHECK_PROGRAM_SECONDS)});
    } else if (!check.message.empty()) {
        failure.why = check.message;
    } else if (!run.first_line.empty()) {
        failure.why = codec_in(run.first_line);
    } else {
        std::string how = run.kind == CheckRun::SIGNALED ? "signal " + std::to_string(run.number)
                                                         : "exit " + std::to_string(run.number);
        failure.why = program_message(MSG_CHECK_SILENT,
                                      "the check program %s refused the value without a message (%s)",
                                      {program, how});
    }
    return failure;
}

CheckFailure run_check(const FieldCheck& check, const Field* f, std::string_view value) {
    // The script's message replaces the generic text, but the position is kept either way.
    auto fail = [&](std::string generic, int position) {
        return CheckFailure{true, check.message.empty() ? std::move(generic) : check.message, position};
    };
    switch (check.kind) {
    case FieldCheck::REQUIRED: {
        // Blanks and tabs alone count as no value.
        bool blank = value.find_first_not_of(" \t") == std::string_view::npos;
        if (blank) return fail(program_message(MSG_CHECK_REQUIRED, "a value is needed"), 0);
        return {};
    }
    case FieldCheck::MATCH:
        if (check.pattern && pattern_matches(*check.pattern, value)) return {};
        return fail(program_message(MSG_CHECK_MATCH, "the value does not have the form %s", {check.words[0]}), -1);
    case FieldCheck::LENGTH: {
        // Counted in characters, while the position is in bytes. With bounds 2 to 3, "abcde" fails
        // at offset 3, where the excess begins, and "a" at offset 1, its end.
        int n = character_count(value);
        if (n >= check.low && n <= check.high) return {};
        std::string generic = program_message(MSG_CHECK_LENGTH, "%s to %s characters are needed",
                                              {figure(check.low), figure(check.high)});
        // Too long: where the characters beyond the most begin.
        int position = n > check.high ? offset_of_character(value, static_cast<int>(check.high))
                                      : static_cast<int>(value.size());
        return fail(generic, position);
    }
    case FieldCheck::RANGE: {
        // An empty number field gives no number to check (required asks for one).
        if (value.find_first_not_of(' ') == std::string_view::npos) return {};
        double number = 0;
        // Text that is no number at all gets the same message as a number out of bounds.
        if (number_of(value, number) && number >= check.low && number <= check.high) return {};
        return fail(program_message(MSG_CHECK_RANGE, "a number from %s to %s is needed",
                                    {figure(check.low), figure(check.high)}),
                    -1);
    }
    case FieldCheck::ONEOF:
        // The comparison is exact, byte for byte: case and blanks count.
        for (const std::string& w : check.words)
            if (value == w) return {};
        return fail(program_message(MSG_CHECK_ONEOF, "one of %s is needed", {quoted_list(check.words)}), 0);
    case FieldCheck::PROGRAM:
        return run_program(check, value);
    }
    (void)f;
    return {};
}

}  // namespace

CheckFailure check_value(const FieldProperties& properties, const Field* f, std::string_view value) {
    // Stopping at the first failure means a check program written after cheaper checks runs only
    // for values that passed those.
    for (const FieldCheck& check : properties.checks) {
        CheckFailure failure = run_check(check, f, value);
        if (failure.failed) {
            // A place in the value is a place in the field only where the
            // field holds the value as it is.
            if (is_select(f) && !is_typing(f)) failure.position = -1;
            return failure;
        }
    }
    return {};
}
