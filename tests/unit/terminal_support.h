// A pseudo-terminal on standard input and comparisons of terminal modes,
// for the tests of the terminal mode and of commands run through the shell.
#pragma once

#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal_mode.h"

// Puts a fresh pseudo-terminal (or /dev/null) on standard input for the
// test's duration.
class StdinSwap {
public:
    explicit StdinSwap(bool terminal) {
        saved_ = dup(0);
        if (terminal) {
            if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
            dup2(slave_, 0);
        } else {
            int fd = open("/dev/null", O_RDONLY);
            dup2(fd, 0);
            close(fd);
        }
        ok_ = true;
    }
    ~StdinSwap() {
        terminal_mode_reset();
        dup2(saved_, 0);
        close(saved_);
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    bool ok() const { return ok_; }
    int master() const { return master_; }
    int slave() const { return slave_; }

private:
    int saved_ = -1;
    int master_ = -1;
    int slave_ = -1;
    bool ok_ = false;
};

inline struct termios mode_of(int fd) {
    struct termios mode {};
    tcgetattr(fd, &mode);
    return mode;
}

inline bool same_mode(const struct termios& a, const struct termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}
