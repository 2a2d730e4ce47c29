// Setting the form's settings where the command line and the option lines
// share the rule.
#pragma once

#include <string>

#include "model/settings.h"

// f and H: the setting (settings.output_file or settings.history_file) takes
// a copy of `name` held in the bounded heap, like every text the script
// describes; the earlier copy is released first. No room: out-of-memory
// site 12.
void set_file_name(Settings& settings, std::string& setting, const char* name);

// The mark checks shared by the command line and the option lines; a failed
// check raises its error (11-13, 41-49).
void set_field_mark(Settings& settings, char c);
void set_narrowing_mark(Settings& settings, char c);
void set_parameter_mark(Settings& settings, char c);

// The seconds of --timeout and of the option line i, into the setting:
// digits up to the first non-digit (a day at most); no digit raises
// ERR_TIMEOUT_SECONDS. Returns the position after the digits.
const char* read_timeout_seconds(const char* text, Settings& settings);
