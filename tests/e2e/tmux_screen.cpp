#include "tests/e2e/tmux_screen.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

constexpr const char* SESSION = "zarvel";
constexpr int POLL_MS = 20;

// Runs a program with its words, without a shell; returns its standard
// output. Standard error is dropped.
std::string run_program(const std::vector<std::string>& words, int* exit_status) {
    int out[2];
    if (pipe(out) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<char*> argv;
    std::vector<std::string> copy = words;
    for (auto& w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    if (failed == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    }
    close(out[0]);
    int status = -1;
    if (failed == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        status = WEXITSTATUS(status);
    } else {
        status = -1;
    }
    if (exit_status) *exit_status = status;
    return text;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string hex_byte(unsigned char c) {
    char text[3];
    std::snprintf(text, sizeof text, "%02x", c);
    return text;
}

}  // namespace

bool tmux_available() {
    int status = -1;
    run_program({"tmux", "-V"}, &status);
    return status == 0;
}

TmuxScreen::TmuxScreen(const TmuxOptions& options) {
    char dir_template[] = "/tmp/zarvel-tmux-XXXXXX";
    if (!mkdtemp(dir_template)) return;
    dir_ = dir_template;
    socket_ = dir_ + "/socket";
    std::string config = dir_ + "/tmux.conf";
    {
        std::ofstream conf(config);
        // No status line: the pane is the whole window. The pane stays
        // after its command, with the screen it left.
        conf << "set -g status off\n"
                "set -g default-terminal xterm-256color\n"
                "set -g history-limit 1000\n";
    }
    std::vector<std::string> words = {"tmux", "-S", socket_, "-f", config, "new-session", "-d",
                                      "-s", SESSION, "-x", std::to_string(options.columns),
                                      "-y", std::to_string(options.rows)};
    if (!options.cwd.empty()) {
        words.push_back("-c");
        words.push_back(options.cwd);
    }
    // A small shell waits for the command, notes its status in a file and
    // then keeps the pane open: tmux does not always reap a pane's process
    // that ends at once (and then reports no status), and a pane that ends
    // gets a line of tmux's own that scrolls its screen. The shell ignores
    // SIGINT, as the program does, so that a Ctrl-C typed into a command
    // the program runs leaves it alone.
    // The environment goes in through env(1), so that it reaches the
    // command whatever the server's own environment holds. A sanitized
    // program ended by an error would only garble the screen with leak
    // reports.
    status_file_ = dir_ + "/status";
    words.push_back("sh");
    words.push_back("-c");
    words.push_back("trap '' INT; \"$@\"; echo $? > '" + status_file_ + "'; exec sleep 3600");
    words.push_back("sh");
    words.push_back("env");
    std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
    words.push_back("ASAN_OPTIONS=" + (asan.empty() ? "" : asan + ":") + "detect_leaks=0");
    for (const auto& [name, value] : options.env) words.push_back(name + "=" + value);
    if (options.command.empty()) {
        words.push_back(ZARVEL_BINARY);
    } else {
        for (const auto& w : options.command) words.push_back(w);
    }
    for (const auto& a : options.args) words.push_back(a);
    int status = -1;
    run_program(words, &status);
    ok_ = status == 0;
}

TmuxScreen::~TmuxScreen() {
    if (!socket_.empty()) tmux({"kill-server"});
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

std::string TmuxScreen::tmux(const std::vector<std::string>& words, int* exit_status) {
    std::vector<std::string> all = {"tmux", "-S", socket_};
    all.insert(all.end(), words.begin(), words.end());
    return run_program(all, exit_status);
}

void TmuxScreen::type(const std::string& bytes) {
    if (bytes.empty()) return;
    std::vector<std::string> words = {"send-keys", "-t", SESSION, "-H"};
    for (unsigned char c : bytes) words.push_back(hex_byte(c));
    tmux(words);
}

void TmuxScreen::press(const std::vector<std::string>& names) {
    std::vector<std::string> words = {"send-keys", "-t", SESSION};
    words.insert(words.end(), names.begin(), names.end());
    tmux(words);
}

std::vector<std::string> TmuxScreen::lines() {
    std::vector<std::string> rows = split_lines(tmux({"capture-pane", "-p", "-t", SESSION}));
    // capture-pane may leave out empty rows at the bottom.
    int height = size().second;
    while (static_cast<int>(rows.size()) < height) rows.emplace_back();
    return rows;
}

std::string TmuxScreen::screen() {
    std::string text;
    for (const auto& line : lines()) text += line + "\n";
    return text;
}

std::string TmuxScreen::row(int n) {
    std::vector<std::string> rows = lines();
    if (n < 1 || n > static_cast<int>(rows.size())) return "";
    return rows[static_cast<std::size_t>(n - 1)];
}

std::pair<int, int> TmuxScreen::cursor() {
    std::string text = tmux({"display-message", "-p", "-t", SESSION, "#{cursor_x} #{cursor_y}"});
    int x = -1, y = -1;
    if (std::sscanf(text.c_str(), "%d %d", &x, &y) != 2) return {-1, -1};
    return {x + 1, y + 1};
}

std::pair<int, int> TmuxScreen::size() {
    std::string text = tmux({"display-message", "-p", "-t", SESSION, "#{pane_width} #{pane_height}"});
    int w = -1, h = -1;
    if (std::sscanf(text.c_str(), "%d %d", &w, &h) != 2) return {-1, -1};
    return {w, h};
}

void TmuxScreen::resize(int columns, int rows) {
    tmux({"resize-window", "-t", SESSION, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

bool TmuxScreen::wait_until(const std::function<bool(const std::vector<std::string>&)>& ready,
                            int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (ready(lines())) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
}

bool TmuxScreen::wait_for(const std::string& text, int timeout_ms) {
    return wait_until(
        [&](const std::vector<std::string>& rows) {
            for (const auto& r : rows)
                if (r.find(text) != std::string::npos) return true;
            return false;
        },
        timeout_ms);
}

bool TmuxScreen::wait_exit(int& status, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        std::ifstream in(status_file_);
        int code = -1;
        if (in >> code) {
            // Written after the command's last byte; give tmux a moment to
            // take in what the pane received.
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * POLL_MS));
            status = code;
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
}

TmuxOptions shell_around(const std::string& dir, const std::vector<std::string>& words, int columns, int rows) {
    TmuxOptions o;
    o.columns = columns;
    o.rows = rows;
    o.cwd = dir;
    o.env = {{"ZARVELPATH", dir}};
    o.command = {"sh", "-c", "printf 'shell line 1\\nshell line 2\\n'; \"$0\" \"$@\"; echo \"after $?\"",
                 ZARVEL_BINARY};
    o.args = words;
    return o;
}

}  // namespace e2e
