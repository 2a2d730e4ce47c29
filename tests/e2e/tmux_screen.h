// A real terminal emulator for the tests of what a person sees: a tmux
// server of its own (private socket, no user configuration, no status line)
// runs a command in one window of a given size. Keys are typed as raw bytes
// or as tmux key names (so that the bytes are the ones tmux itself sends for
// F1, Home, Shift-Tab, ...), the screen is read with capture-pane, and the
// window can be resized. The pane stays after its command ends, so that the
// screen left behind and the exit status can be checked.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct TmuxOptions {
    int columns = 100;
    int rows = 30;
    std::vector<std::string> command;  // program and its words; empty: the built zarvel
    std::vector<std::string> args;     // words added after the command
    std::vector<std::pair<std::string, std::string>> env;  // added or replaced
    std::string cwd;                   // empty: the current directory
};

// Whether tmux can be run at all (./test.sh installs it).
bool tmux_available();

// The built zarvel with `words`, in `dir` and found along ZARVELPATH=dir,
// run by a shell that first prints "shell line 1" and "shell line 2" and at
// the end "after" and the program's status.
TmuxOptions shell_around(const std::string& dir, const std::vector<std::string>& words, int columns = 100,
                         int rows = 30);

class TmuxScreen {
public:
    explicit TmuxScreen(const TmuxOptions& options);
    ~TmuxScreen();  // kills the server and removes its socket
    TmuxScreen(const TmuxScreen&) = delete;
    TmuxScreen& operator=(const TmuxScreen&) = delete;

    bool ok() const { return ok_; }

    // Types raw bytes into the pane.
    void type(const std::string& bytes);
    // Presses keys named as tmux names them: "F1", "S-F1", "Home", "End",
    // "BTab", "Enter", "Escape", "C-c", ...
    void press(const std::vector<std::string>& names);

    // The visible rows, top to bottom (trailing blanks cut by tmux).
    std::vector<std::string> lines();
    // The same joined by newlines.
    std::string screen();
    // Row n (1-based), or "" beyond the screen.
    std::string row(int n);
    // Cursor position, 1-based column and row.
    std::pair<int, int> cursor();
    // Window size, columns and rows.
    std::pair<int, int> size();

    void resize(int columns, int rows);

    // Waits until the screen holds `text` somewhere.
    bool wait_for(const std::string& text, int timeout_ms = 5000);
    // Waits until `ready` holds for the visible rows.
    bool wait_until(const std::function<bool(const std::vector<std::string>&)>& ready, int timeout_ms = 5000);
    // Waits until the command has ended; its exit status goes to `status`.
    bool wait_exit(int& status, int timeout_ms = 10000);

    // Runs tmux on this server with the given words; returns its output.
    std::string tmux(const std::vector<std::string>& words, int* exit_status = nullptr);

private:
    std::string dir_;     // holds the socket and the configuration
    std::string socket_;
    std::string status_file_;
    bool ok_ = false;
};

}  // namespace e2e
