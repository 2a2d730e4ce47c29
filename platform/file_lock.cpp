#include "platform/file_lock.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/locale_codec.h"
#include "platform/signals.h"

namespace {

constexpr long POLL_MS = 10;

// Whether the descriptor's file is still the one under the name.
bool still_named(int fd, const char* path) {
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && ::stat(path, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace

FileLock file_lock(const std::string& name, int timeout_ms) {
    FileLock lock;
    std::string path = codec_file_name(name.c_str());
    int fd = -1;
    // Tried every 10 ms rather than waited for in flock, so that a
    // terminating signal and the time-out end the wait alike.
    for (long waited = 0;;) {
        if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0) return lock;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (still_named(fd, path.c_str())) {
                lock.fd = fd;
                lock.result = LockResult::Locked;
                return lock;
            }
            // Replaced while we waited: the new file is the one to lock.
            ::close(fd);
            fd = -1;
            continue;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (pending_termination() != 0) {
            lock.result = LockResult::Interrupted;
            break;
        }
        if (waited >= timeout_ms) {
            lock.result = LockResult::TimedOut;
            break;
        }
        struct timespec pause = {0, POLL_MS * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
        waited += POLL_MS;
    }
    ::close(fd);
    return lock;
}

void file_unlock(FileLock& lock) {
    if (lock.fd < 0) return;
    ::close(lock.fd);  // closing lets go of the lock
    lock.fd = -1;
}
