// What a manual page says about its command's options and arguments,
// found in the page's tree: the items whose tags are options (in every
// section but a few, such as NAME and SEE ALSO), and the positional
// arguments of the first form in the SYNOPSIS.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "manual/roff_tree.h"

// What an option's value is, by its name: a file or directory, a number,
// or any text.
enum class ValueKind : uint8_t { TEXT, FILE, NUMBER };

struct PageOption {
    std::vector<std::string> names;  // as written, in the page's order ("-C", "--directory")
    std::string value;               // the value's name ("DIR"); empty for a flag
    bool value_optional = false;     // --color[=WHEN]: the value may be left out
    ValueKind kind = ValueKind::TEXT;
    std::vector<std::string> choices;  // the values the page lists for it
    bool repeatable = false;         // a flag given again says more (-vv)
    std::string description;         // the whole description, plain text
};

struct PageArgument {
    std::string name;      // as the SYNOPSIS calls it ("FILE")
    bool repeated = false; // "FILE...": any number of words
    bool optional = false; // within brackets
};

struct PageOptions {
    std::string command;    // the command the SYNOPSIS names, else the page's name
    std::string summary;    // the NAME line's description
    std::vector<PageOption> options;
    std::vector<PageArgument> arguments;
    int merged = 0;         // options found again and merged into their first place
    // Options the page only names in its text ("These flags are available
    // to all commands: --account, --project, ..."), described elsewhere.
    std::vector<std::string> named_only;
};

// The options and arguments of a page; `command` is the name it was asked
// for (a page may describe several commands, as gzip's does gunzip).
PageOptions extract_options(const RoffDocument& page, const std::string& command);

// Adds the options the page only names from the options of another page
// (its parent command's) that describes them.
void add_named_options(PageOptions& page, const PageOptions& described);

// The parts of one option tag ("-C, --directory=DIR"): its names and its
// value. False when the tag names no option.
bool parse_option_tag(const TextLine& tag, PageOption& option);
// What a value's name says it is: FILE, DIR, PATH a file; N, NUM, COUNT a
// number.
ValueKind value_kind(const std::string& name);
// The short name of an option (a dash and one character), or "".
std::string short_name(const PageOption& option);
// The first long name (two dashes, or one dash and several letters), or "".
std::string long_name(const PageOption& option);
