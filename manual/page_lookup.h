// Finding a command's manual page the way man -w does: the directories of
// MANPATH (an empty entry standing for the usual ones), the sections in
// their usual order, pages plain or compressed with gzip.
#pragma once

#include <string>
#include <vector>

// The manual directories searched: MANPATH split at colons, its empty
// entries (and an unset MANPATH) giving the usual directories.
std::vector<std::string> manual_directories();
// The path of the page for `command`, or "" when there is none. Within each
// section every directory is tried in turn; in a directory the page
// "command.N" comes before "command.N.gz", and an exact section before a
// suffixed one ("command.1ssl").
std::string find_manual_page(const std::string& command);
// The same, in the given directories.
std::string find_manual_page_in(const std::string& command, const std::vector<std::string>& directories);
