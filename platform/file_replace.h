// Writing a whole file so that its old contents stay whole until the new
// ones are complete.
#pragma once

#include <string>

// The file itself when the path names a link (so that replacing it keeps
// the link), else the path as given.
std::string file_resolved_path(const std::string& path);
enum class ReplaceResult {
    Done,
    NoTemporary,  // no file could be made beside it; nothing was written
    Failed,       // writing, syncing, closing or renaming failed
};
// Writes text to a new file beside `path`, created exclusively, synced,
// given the old file's mode, and renamed over `path`. Unless it is Done,
// `path` is as it was and nothing is left behind.
ReplaceResult file_replace(const std::string& path, const std::string& text);
// Empties the file and writes text into it.
bool file_write_in_place(const std::string& path, const std::string& text);
