/*
 * Lists a directory in one pass, spending a stat only on entries whose reported type does not
 * settle whether they are directories.
 */
#include "platform/directory_listing.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

bool list_directory(const std::string& path, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
    if (!dir) return false;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        // A link (or a file system that does not say) is looked at itself.
        bool directory = e->d_type == DT_DIR;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st {};
            std::string full = path.empty() ? e->d_name : path + "/" + e->d_name;
            // stat follows the link, so one that leads nowhere fails here and is listed as no
            // directory.
            directory = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({e->d_name, directory});
    }
    ::closedir(dir);
    return true;
}
