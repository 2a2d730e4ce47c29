// A program run in a real terminal emulator, for what a person sees
// (columns, wide characters, the alternate screen): tmux on a server of its
// own, a detached window of a fixed size, keys sent and the screen read
// back with capture-pane.
#pragma once

#include <string>
#include <vector>

namespace e2e {

class TmuxSession {
public:
    // Starts `command` (a shell command line, run in `cwd`) in a window of
    // width x height; tmux is told the terminal takes UTF-8. The window
    // stays when the command ends.
    TmuxSession(const std::string& command, const std::string& cwd, int width = 80, int height = 24);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool ok() const { return ok_; }
    // Types text as it is (UTF-8), then pauses so that the program reads it.
    void type(const std::string& text, int pause_ms = 100);
    // Sends tmux key names (Enter, Escape, C-x, ...).
    void keys(const std::vector<std::string>& names, int pause_ms = 100);
    // The rows of the screen as the emulator holds them, in UTF-8.
    std::vector<std::string> screen();
    // Waits until a row holds `text`; false after the timeout.
    bool wait_for(const std::string& text, int timeout_ms = 5000);

private:
    std::string socket_;
    std::string dir_;
    bool ok_ = false;
};

// Whether tmux can be run here.
bool tmux_available();

// The column (from 0) where a UTF-8 terminal draws the character at byte
// `offset` of a row: the widths of the characters before it (wcwidth of the
// C.UTF-8 locale, as tmux counts them).
int display_column(const std::string& row, std::size_t offset);

}  // namespace e2e
