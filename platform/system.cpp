/*
 * Answers small questions about the system and its user, converting text that comes from the
 * system on the way in and names passed to it on the way out.
 */
#include "platform/system.h"

#include <cstdlib>
#include <ctime>
#include <pwd.h>
#include <unistd.h>
#include <unordered_map>

#include "platform/locale_codec.h"

void local_date(int& year, int& month, int& day) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 become year 2000, month 1.
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
}

const char* env_get(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !codec_active()) return value;
    // Converted once per variable; the text stays put for the run.
    static std::unordered_map<std::string, std::pair<std::string, std::string>> converted;
    // Map elements stay in place as the map grows, so pointers returned for other variables remain
    // valid; a changed value is converted again and replaces this variable's text.
    auto& [raw, text] = converted[name];
    if (raw != value || text.empty()) {
        raw = value;
        text = codec_in(value);
    }
    return text.c_str();
}

std::string program_path(const char* argv0) {
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no NUL, so the length comes from its result.
    if (n > 0) return codec_in(std::string_view(path, static_cast<std::size_t>(n)));
    return argv0 ? argv0 : "";
}

bool user_exists(const std::string& name) {
    if (name.empty()) return false;
    return getpwnam(codec_out(name).c_str()) != nullptr;
}


std::string user_form_directory() {
    const char* data = env_get("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/zarvel";
    const char* home = env_get("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/zarvel";
    return "";
}
