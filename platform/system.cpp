#include "platform/system.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

void local_date(int& year, int& month, int& day) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
}

const char* env_get(const char* name) { return std::getenv(name); }

std::string program_path(const char* argv0) {
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) return std::string(path, static_cast<std::size_t>(n));
    return argv0 ? argv0 : "";
}
