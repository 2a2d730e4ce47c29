// The command line: options into the form's settings, then the script
// argument.
#pragma once

#include <string>

struct Form;

constexpr const char* OPTION_STRING = "c:b:p:t:m:r:s:u:lhqPKVXQMJEDWw";

// Reads the options; writes the usage text and ends with status 1 when the
// command line does not fit. Returns the index of the script argument.
int read_command_line(Form& form, int argc, char** argv);
[[noreturn]] void write_usage();
// The line typed at the prompt (--line), as given; empty without it.
const std::string& prompt_line_text();
