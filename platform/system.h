// Small services of the operating system.
#pragma once

#include <string>

// The local calendar date of the run.
void local_date(int& year, int& month, int& day);
// An environment variable, or nullptr when it is not set; converted in from
// the locale's encoding.
const char* env_get(const char* name);
// The full path of the running program (/proc/self/exe, converted in), else
// argv[0] (given converted).
std::string program_path(const char* argv0);
// Whether the system knows a user of that name (as ~name would find).
bool user_exists(const std::string& name);
// Where the user's own forms live: $XDG_DATA_HOME/zarvel, or
// ~/.local/share/zarvel when XDG_DATA_HOME is unset, empty or relative;
// "" when neither it nor HOME gives an absolute directory.
std::string user_form_directory();
