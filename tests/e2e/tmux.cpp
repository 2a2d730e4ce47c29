/*
 * Drives a program in a detached tmux server by starting one tmux client process per action and
 * waiting for it to end. The constructor makes a temporary directory whose socket path goes into
 * the later commands, so they reach this session's server and not the user's. Input goes in
 * through send-keys, and waiting for text means capturing the screen again and again. The column
 * helper stands apart: it turns a byte offset in a captured row into a screen position.
 */
#include "tests/e2e/tmux.h"

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <locale.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace e2e {

namespace {

// Runs tmux with the words; returns its standard output, and whether it
// ended with status 0.
bool run_tmux(const std::vector<std::string>& words, std::string* out = nullptr) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        dup2(pipe_fds[1], 1);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        std::vector<char*> argv;
        std::vector<std::string> copy = words;
        for (auto& w : copy) argv.push_back(w.data());
        argv.push_back(nullptr);
        execvp("tmux", argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent; 127 makes a
        // failed exec count as failure.
        _exit(127);
    }
    // While the parent holds this end open, the read loop below would never see end of file.
    close(pipe_fds[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    // Waits only after the output is drained, as a child blocked on a full pipe would never end.
    waitpid(child, &status, 0);
    if (out) *out = text;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool tmux_available() { return run_tmux({"tmux", "-V"}); }

TmuxSession::TmuxSession(const std::string& command, const std::string& cwd, int width, int height) {
    char pattern[] = "/tmp/zvtmux-XXXXXX";
    // On failure ok_ stays false and dir_ empty, so the destructor has nothing to undo.
    if (!mkdtemp(pattern)) return;
    dir_ = pattern;
    socket_ = dir_ + "/socket";
    // No configuration file of the user's; UTF-8 whatever this process's
    // locale is; the window stays after the command so its last screen
    // can be read.
    ok_ = run_tmux({"tmux", "-u", "-f", "/dev/null", "-S", socket_, "new-session", "-d", "-x", std::to_string(width),
                    "-y", std::to_string(height), "-c", cwd, command + "; sleep 60"});
}

TmuxSession::~TmuxSession() {
    if (ok_) run_tmux({"tmux", "-S", socket_, "kill-server"});
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

void TmuxSession::type(const std::string& text, int pause_ms) {
    // With -l, "Enter" is typed as five letters, not pressed as a key.
    run_tmux({"tmux", "-S", socket_, "send-keys", "-l", text});
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
}

void TmuxSession::keys(const std::vector<std::string>& names, int pause_ms) {
    std::vector<std::string> words = {"tmux", "-S", socket_, "send-keys"};
    words.insert(words.end(), names.begin(), names.end());
    run_tmux(words);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
}

std::vector<std::string> TmuxSession::screen() {
    std::string text;
    run_tmux({"tmux", "-S", socket_, "capture-pane", "-p"}, &text);
    std::vector<std::string> rows;
    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row)) rows.push_back(row);
    return rows;
}

bool TmuxSession::wait_for(const std::string& text, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The screen is read at least once, even with a timeout of 0. Text that wraps across two rows
    // is not found.
    do {
        for (const std::string& row : screen()) {
            if (row.find(text) != std::string::npos) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

int display_column(const std::string& row, std::size_t offset) {
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!utf8) return -1;
    locale_t before = uselocale(utf8);
    int column = 0;
    std::mbstate_t state{};
    for (std::size_t i = 0; i < offset && i < row.size();) {
        wchar_t wc;
        std::size_t n = std::mbrtowc(&wc, row.data() + i, row.size() - i, &state);
        // Errors come back as (size_t)-1 or -2, larger than any row; such a byte, or a NUL, takes
        // one column.
        if (n == 0 || n > row.size()) {
            state = std::mbstate_t{};
            n = 1;
            ++column;
        } else {
            int w = wcwidth(wc);
            // For "aあb" and offset 4: 1 for "a" plus 2 for "あ" gives column 3.
            column += w < 0 ? 1 : w;
        }
        i += n;
    }
    // The thread must leave this locale before it is freed.
    uselocale(before);
    freelocale(utf8);
    return column;
}

}  // namespace e2e
