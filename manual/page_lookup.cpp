/*
 * Builds the list of manual directories from the environment and searches it for the file of one
 * command's page. find_manual_page joins the two steps; find_manual_page_in takes the directories
 * from its caller and reads no environment variable. For each section and directory,
 * page_in_section tries the two exact names and only then reads the directory for suffixed ones.
 * An empty string stands for no page at every step.
 */
#include "manual/page_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace {

const char* const USUAL_DIRECTORIES[] = {"/usr/local/man", "/usr/local/share/man", "/usr/share/man", "/usr/man"};
// Sections in the order man reads them by default.
const char* const SECTIONS[] = {"1", "n", "l", "8", "3", "0", "2", "5", "4", "9", "6", "7"};

bool is_regular_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A page in one section directory: the exact names first, then a name
// with a suffix after the section ("ls.1posix"), the first in name order.
std::string page_in_section(const std::string& dir, const std::string& command, const char* section) {
    const std::string exact = dir + "/" + command + "." + section;
    for (const char* end : {"", ".gz"}) {
        if (is_regular_file(exact + end)) return exact + end;
    }
    DIR* d = opendir(dir.c_str());
    if (!d) return "";
    const std::string start = command + "." + section;
    std::string best;
    while (dirent* e = readdir(d)) {
        const char* name = e->d_name;
        if (std::strncmp(name, start.c_str(), start.size()) != 0) continue;
        // For ls in section 1, "ls.1posix.gz" leaves "posix.gz" here and "posix" once the ending
        // is off. The name "ls.1.gz" leaves ".gz", whose dot rules it out below.
        std::string rest = name + start.size();
        if (rest.size() > 3 && rest.compare(rest.size() - 3, 3, ".gz") == 0) rest.resize(rest.size() - 3);
        // The suffix is letters only (1ssl, 3perl), never another dot.
        if (rest.empty() || rest.find('.') != std::string::npos) continue;
        // readdir gives names in no set order, so keeping the smallest makes the answer the same
        // on each run.
        if (best.empty() || best > name) best = name;
    }
    closedir(d);
    if (best.empty() || !is_regular_file(dir + "/" + best)) return "";
    return dir + "/" + best;
}

}  // namespace

std::vector<std::string> manual_directories() {
    std::vector<std::string> dirs;
    const char* manpath = std::getenv("MANPATH");
    auto add_usual = [&dirs] {
        for (const char* d : USUAL_DIRECTORIES) dirs.emplace_back(d);
    };
    if (!manpath || !*manpath) {
        add_usual();
        return dirs;
    }
    const char* p = manpath;
    for (;;) {
        const char* colon = std::strchr(p, ':');
        std::string entry = colon ? std::string(p, colon) : std::string(p);
        // MANPATH="/opt/man:" ends in an empty entry, so it gives /opt/man and then the usual
        // directories.
        if (entry.empty()) {
            add_usual();
        } else {
            dirs.push_back(entry);
        }
        if (!colon) break;
        p = colon + 1;
    }
    return dirs;
}

std::string find_manual_page_in(const std::string& command, const std::vector<std::string>& directories) {
    // A name with a slash, or none at all, names no page.
    if (command.empty() || command.find('/') != std::string::npos || command[0] == '.') return "";
    // The section is the outer loop: a page in man1 of the last directory comes before one in man8
    // of the first.
    for (const char* section : SECTIONS) {
        for (const std::string& root : directories) {
            const std::string dir = root + "/man" + section;
            if (!is_directory(dir)) continue;
            std::string page = page_in_section(dir, command, section);
            if (!page.empty()) return page;
        }
    }
    return "";
}

std::string find_manual_page(const std::string& command) {
    return find_manual_page_in(command, manual_directories());
}
