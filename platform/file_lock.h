// An exclusive lock that sessions sharing a file take around reading and
// replacing it. It is held on the file itself; a session that gets it on a
// file another has replaced meanwhile takes it again on the new one, so
// that whoever holds it holds the file now under the name.
#pragma once

#include <string>

enum class LockResult {
    Locked,
    TimedOut,     // another holds it past the wait
    Interrupted,  // a terminating signal came while waiting
    Failed,       // the file cannot be opened or locked
};
struct FileLock {
    int fd = -1;
    LockResult result = LockResult::Failed;
};
// Locks the file at `path` (made, empty and with mode 0600, when missing),
// waiting at most timeout_ms for another holder to let go. The path is
// given as the program holds it.
FileLock file_lock(const std::string& path, int timeout_ms);
// Lets go of a lock (nothing when none was had).
void file_unlock(FileLock& lock);
