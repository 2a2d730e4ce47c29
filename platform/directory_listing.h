// Reading a directory's names.
#pragma once

#include <string>
#include <vector>

struct DirectoryEntry {
    std::string name;  // as the system spells it (outside the program's encoding)
    bool directory;    // a directory, or a symbolic link to one
};

// The names in the directory at `path` (given as the system spells it),
// "." and ".." left out, in the order the system gives them. False when
// the directory cannot be read.
bool list_directory(const std::string& path, std::vector<DirectoryEntry>& entries);
