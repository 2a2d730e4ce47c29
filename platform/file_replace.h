// Writing a whole file so that its old contents stay whole until the new
// ones are complete. Paths and texts are given as the program holds them;
// the file gets them in the locale's encoding (see streams.h).
#pragma once

#include <string>

// The reason given for a path that names something no file can be written
// to as a whole (a directory, a socket, a block device); errno values are
// the other reasons.
constexpr int NOT_A_REGULAR_FILE = -1;

enum class TargetKind {
    Missing,   // nothing there yet: a regular file is made
    Regular,   // replaced by a new file
    Stream,    // a character device or a FIFO: written in place, never replaced
    Unusable,  // a directory, a socket, a block device; or the path fails (error)
};
struct FileTarget {
    std::string path;  // the final target, links followed
    TargetKind kind = TargetKind::Missing;
    int error = 0;     // with Unusable: the reason
};
// Follows symbolic links to the file they end at (a dangling link ends at
// the name it points to) and tells what is there.
FileTarget file_target(const std::string& path);

// Whether the target can be written, by opening it so (a missing file is
// made, empty, with mode 0600 whatever the umask: `made` tells); false with
// the reason.
bool file_check_writable(const FileTarget& target, int& error, bool& made);

enum class ReplaceResult {
    Done,
    NoTemporary,  // no file could be made beside it; nothing was written
    Failed,       // writing, syncing, closing or renaming failed
};
// Writes text to a new file beside `path`, created exclusively (mode 0600)
// under the name `path` + TEMPORARY_MARK + six random characters and locked
// while it is written, synced, given the old file's mode, owner and group
// (as far as the process may set them), and renamed over `path`. Unless it
// is Done, `path` is as it was, nothing is left behind, and `error` holds
// the reason.
ReplaceResult file_replace(const std::string& path, const std::string& text, int& error);
constexpr const char* TEMPORARY_MARK = ".zarvel-";
// Gives the file at `path` the name `kept` too, in place of whatever was
// there under it: a second name for the same file, so that a replacement
// of `path` leaves it as it is under `kept`; where the file system has no
// such names, the file is moved there. False when neither works.
bool file_keep_as(const std::string& path, const std::string& kept);
// Whether two names lead to the same file (both exist).
bool file_same(const std::string& a, const std::string& b);
// Removes the new files that replacements of `path` left behind when their
// process was killed: this user's regular files named as file_replace names
// them that no live process holds locked. Called by whoever holds the lock
// that replacements of `path` are made under, so that none is under way.
void file_remove_left_temporaries(const std::string& path);
// Writes text into a character device or FIFO as it is; false (with the
// reason) when opening or writing fails.
bool file_write_stream(const std::string& path, const std::string& text, int& error);
