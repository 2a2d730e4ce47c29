/*
 * Finds the file a name really leads to, and replaces its text by way of a temporary file renamed
 * over it. file_target follows the links and sorts the result into kinds; regular files are meant
 * for file_replace, while a stream is written in place by file_write_stream. Temporaries carry a
 * mark and a random ending in their names, by which file_remove_left_temporaries finds those that
 * a killed process left. Names come in as the program holds them and are converted for each system
 * call.
 */
#include "platform/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/directory_listing.h"
#include "platform/locale_codec.h"
#include "platform/streams.h"

namespace {

constexpr int MOST_LINKS = 40;  // as the kernel follows them

// Keeps the slash, so that a name can be appended directly: "a/b" gives "a/", "/b" gives "/", and
// a bare "b" gives an empty string.
std::string directory_of(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    return path.substr(0, slash + 1);
}

TargetKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) return TargetKind::Regular;
    if (S_ISCHR(mode) || S_ISFIFO(mode)) return TargetKind::Stream;
    return TargetKind::Unusable;
}

}  // namespace

FileTarget file_target(const std::string& name) {
    std::string path = codec_file_name(name.c_str());
    FileTarget target;
    // Links are followed one at a time, not by realpath alone, because realpath fails when the
    // last target does not exist. A link to a missing file thus ends as Missing with the path of
    // that target, where the file can then be made.
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            target.kind = errno == ENOENT ? TargetKind::Missing : TargetKind::Unusable;
            target.error = errno;
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            target.kind = kind_of(st.st_mode);
            if (target.kind == TargetKind::Unusable) target.error = S_ISDIR(st.st_mode) ? EISDIR : NOT_A_REGULAR_FILE;
            // The file that is there, by the name realpath gives it.
            char real[PATH_MAX];
            if (::realpath(path.c_str(), real)) path = real;
            break;
        }
        // Forty links are followed; a path that is still a link after them is taken for a loop.
        if (hops == MOST_LINKS) {
            target.kind = TargetKind::Unusable;
            target.error = ELOOP;
            break;
        }
        // Some links, those under /proc for instance, report size 0 and get PATH_MAX instead. The
        // extra byte shows a link that grew since lstat: readlink then fills the whole buffer, and
        // the name may be cut short.
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) {
            target.kind = TargetKind::Unusable;
            target.error = n < 0 ? errno : ENAMETOOLONG;
            break;
        }
        link.resize(static_cast<std::size_t>(n));
        // A relative link is read from the directory that holds it.
        path = link.front() == '/' ? link : directory_of(path) + link;
    }
    target.path = codec_in(path);
    return target;
}

bool file_check_writable(const FileTarget& target, int& error, bool& made) {
    std::string path = codec_file_name(target.path.c_str());
    made = false;
    if (target.kind == TargetKind::Stream) {
        // Opening a FIFO would wait for its reader; the save opens it.
        if (::access(path.c_str(), W_OK) == 0) return true;
        error = errno;
        return false;
    }
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY;
    // The exclusive attempt comes first because its success is what proves that the file was made
    // here. The second open neither creates nor truncates, so the text of an existing file stays
    // as it is.
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
    made = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        error = errno;
        return false;
    }
    // A new file is private whatever the umask.
    if (made) ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

// The temporary lies in the same directory because rename cannot cross file systems. The name
// should already be resolved by file_target: rename replaces a symbolic link itself, not the file
// it leads to.
ReplaceResult file_replace(const std::string& name, const std::string& text, int& error) {
    std::string path = codec_file_name(name.c_str());
    // Created exclusively, so that nothing lying in wait under the name is
    // written through; mkstemp makes it 0600, which a new history keeps.
    std::string temp = path + TEMPORARY_MARK + "XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = errno;
        return ReplaceResult::NoTemporary;
    }
    // Locked while it is written, so that no one takes it for one a killed
    // process left behind.
    ::flock(fd, LOCK_EX | LOCK_NB);
    struct stat old;
    if (::stat(path.c_str(), &old) == 0) {
        // The owner first: changing it may clear the set-id bits.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Giving a file to another owner usually needs privileges; the group alone may still
            // be allowed.
            int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
            (void)ignored;
        }
        ::fchmod(fd, old.st_mode & 07777);
    }
    OutStream out(fd);
    out.write(text.data(), text.size());
    bool ok = out.flush();
    error = out.error();
    // The data must be on disk before the rename, or a crash could leave the name on an incomplete
    // file.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    // A close can report a late write error; an error met earlier is kept in preference to it.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // The rename is atomic: whoever opens the name gets the old text or the new one, whole.
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        std::remove(temp.c_str());
        return ReplaceResult::Failed;
    }
    return ReplaceResult::Done;
}

namespace {

constexpr std::size_t RANDOM_PART = 6;  // the characters mkstemp puts in

// The exact length and the letters and digits of mkstemp's ending are both required, so that a
// longer name which merely starts alike is left alone.
bool temporary_name(const std::string& name, const std::string& start) {
    if (name.size() != start.size() + RANDOM_PART || name.compare(0, start.size(), start) != 0) return false;
    for (std::size_t i = start.size(); i < name.size(); ++i) {
        char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Removes one left-behind file: a regular file of this user's that no one
// holds locked, still the one under its name when it goes.
void remove_if_left(const std::string& full) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer, and O_NOFOLLOW refuses
    // a symbolic link.
    int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    struct stat held, named;
    // The lock fails while file_replace is still writing the file. The name is looked up again
    // after the lock, since it may have been renamed or reused since the open.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(full.c_str(), &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
        ::unlink(full.c_str());
    }
    ::close(fd);
}

}  // namespace

void file_remove_left_temporaries(const std::string& name) {
    std::string path = codec_file_name(name.c_str());
    std::string dir = directory_of(path);
    const std::string start = path.substr(dir.size()) + TEMPORARY_MARK;
    std::vector<DirectoryEntry> entries;
    if (!list_directory(dir.size() > 1 ? dir.substr(0, dir.size() - 1) : dir, entries)) return;
    for (const DirectoryEntry& e : entries) {
        if (!e.directory && temporary_name(e.name, start)) remove_if_left(dir + e.name);
    }
}

bool file_keep_as(const std::string& name, const std::string& kept_name) {
    std::string path = codec_file_name(name.c_str());
    std::string kept = codec_file_name(kept_name.c_str());
    // An earlier kept file has to go first, as link does not overwrite; that there was none is no
    // error.
    if (::unlink(kept.c_str()) != 0 && errno != ENOENT) return false;
    // A hard link leaves the original name in place. Where links cannot be made the file is
    // renamed instead, and the original name is then gone.
    return ::link(path.c_str(), kept.c_str()) == 0 || std::rename(path.c_str(), kept.c_str()) == 0;
}

// Compares device and inode after following links, so a link and its target count as the same
// file; false when either cannot be looked up.
bool file_same(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(codec_file_name(a.c_str()).c_str(), &sa) == 0 && ::stat(codec_file_name(b.c_str()).c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Opens what is there without creating or truncating it, since a rename would put a regular file
// in place of the device or FIFO. Opening a FIFO waits here until it has a reader.
bool file_write_stream(const std::string& name, const std::string& text, int& error) {
    int fd = ::open(codec_file_name(name.c_str()).c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        return false;
    }
    OutStream out(fd);
    out.write(text.data(), text.size());
    bool ok = out.flush();
    error = out.error();
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok;
}
