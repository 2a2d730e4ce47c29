#include "platform/file_replace.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/streams.h"

std::string file_resolved_path(const std::string& path) {
    char real[PATH_MAX];
    if (::realpath(path.c_str(), real)) return real;
    return path;
}

bool file_write_in_place(const std::string& path, const std::string& text) {
    OutStream out;
    if (!out.open_file(path.c_str(), false)) return false;
    out.write(text.data(), text.size());
    return out.close();
}

ReplaceResult file_replace(const std::string& path, const std::string& text) {
    // Created exclusively, so that nothing lying in wait under the name is
    // written through.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return ReplaceResult::NoTemporary;
    OutStream out(fd);
    out.write(text.data(), text.size());
    bool ok = out.flush() && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    struct stat old;
    if (ok && ::stat(path.c_str(), &old) == 0) ::chmod(temp.c_str(), old.st_mode & 07777);
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return ReplaceResult::Failed;
    }
    return ReplaceResult::Done;
}
