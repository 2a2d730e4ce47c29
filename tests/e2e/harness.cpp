#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

long elapsed_ms(Clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

void fail(const char* what) {
    throw std::runtime_error(std::string("harness: ") + what + ": " + std::strerror(errno));
}

void set_nonblocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) fail("fcntl");
}

// Reads what is there without blocking; false once the descriptor is at its
// end (or broken), so the caller closes it.
bool drain(int fd, std::string& into) {
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;  // 0: end of file; EIO: the pty has no more writers
    }
}

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool same_mode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

Session::Session(const RunOptions& options) : options_(options) {
    // A write to a pipe whose reader has gone must not kill the test.
    signal(SIGPIPE, SIG_IGN);
    started_ = Clock::now();

    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) fail("grantpt");
    const char* slave_name = ptsname(master_);
    if (!slave_name) fail("ptsname");
    std::string slave_path = slave_name;
    // The parent keeps the slave open so that the pty outlives the child and
    // its mode can be read after the exit.
    slave_ = open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) fail("open slave");
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ioctl(slave_, TIOCSWINSZ, &ws);
    termios mode{};
    if (tcgetattr(slave_, &mode) != 0) fail("tcgetattr");
    saved_mode_.assign(reinterpret_cast<char*>(&mode), reinterpret_cast<char*>(&mode) + sizeof mode);

    int out_pipe[2], err_pipe[2], in_pipe[2] = {-1, -1};
    if (pipe2(out_pipe, O_CLOEXEC) != 0) fail("pipe");
    if (options_.pipe_stderr) {
        if (pipe2(err_pipe, O_CLOEXEC) != 0) fail("pipe");
    } else {
        // err_pipe[0] the master, err_pipe[1] the slave of a raw pty; it has
        // no window size, so the program takes the size of its terminal.
        err_pipe[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (err_pipe[0] < 0 || grantpt(err_pipe[0]) != 0 || unlockpt(err_pipe[0]) != 0) fail("posix_openpt");
        const char* err_name = ptsname(err_pipe[0]);
        if (!err_name) fail("ptsname");
        err_pipe[1] = open(err_name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (err_pipe[1] < 0) fail("open slave");
        termios raw{};
        if (tcgetattr(err_pipe[1], &raw) != 0) fail("tcgetattr");
        cfmakeraw(&raw);
        if (tcsetattr(err_pipe[1], TCSANOW, &raw) != 0) fail("tcsetattr");
    }
    if (options_.pipe_stdin && pipe2(in_pipe, O_CLOEXEC) != 0) fail("pipe");

    std::string program = options_.program.empty() ? std::string(ZARVEL_BINARY) : options_.program;
    std::vector<std::string> words;
    words.push_back(program);
    for (const auto& a : options_.args) words.push_back(a);

    pid_ = fork();
    if (pid_ < 0) fail("fork");
    if (pid_ == 0) {
        // The child: a session of its own with the pty as controlling terminal.
        signal(SIGPIPE, SIG_DFL);
        setsid();
        int tty = -1;
        if (!options_.no_terminal) {
            tty = open(slave_path.c_str(), O_RDWR);
            if (tty < 0) _exit(126);
            ioctl(tty, TIOCSCTTY, 0);
        }
        int in = options_.pipe_stdin ? in_pipe[0] : tty;
        if (dup2(in, 0) < 0 || dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0) _exit(126);
        if (tty > 2) close(tty);
        if (!options_.cwd.empty() && chdir(options_.cwd.c_str()) != 0) _exit(126);
        if (options_.umask >= 0) ::umask(static_cast<mode_t>(options_.umask));
        if (options_.close_stdin) close(0);
        if (options_.close_stderr) close(2);
        if (options_.stdout_kind == RunOptions::Stdout::Closed) close(1);
        int broken[2];
        if (options_.stdout_kind == RunOptions::Stdout::BrokenPipe) {
            if (pipe(broken) != 0 || dup2(broken[1], 1) < 0) _exit(126);
            close(broken[0]);
            close(broken[1]);
        }
        if (options_.file_size_limit >= 0) {
            rlimit limit{static_cast<rlim_t>(options_.file_size_limit), static_cast<rlim_t>(options_.file_size_limit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        // A sanitized program ended by an error leaves unreachable memory
        // behind (it ends at once, by design); such leak reports would only
        // garble the captured screen. Tests that look for leaks set
        // ASAN_OPTIONS themselves.
        std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
        setenv("ASAN_OPTIONS", (asan.empty() ? "" : asan + ":").append("detect_leaks=0").c_str(), 1);
        // Bytes as the program holds them: the C locale's codeset unless a
        // test names a locale; the message language stays this process's.
        if (const char* all = getenv("LC_ALL"); all && *all) {
            setenv("LC_MESSAGES", all, 1);
            unsetenv("LC_ALL");
        }
        setenv("LC_CTYPE", "C", 1);
        // A terminal that can show the form, whatever the one the tests run in.
        setenv("TERM", "xterm", 1);
        for (const std::string& name : options_.unset) unsetenv(name.c_str());
        for (const auto& [name, value] : options_.env) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }

    close(out_pipe[1]);
    close(err_pipe[1]);
    out_fd_ = out_pipe[0];
    err_fd_ = err_pipe[0];
    set_nonblocking(out_fd_);
    set_nonblocking(err_fd_);
    set_nonblocking(master_);
    out_open_ = err_open_ = tty_open_ = true;
    if (options_.pipe_stdin) {
        close(in_pipe[0]);
        in_fd_ = in_pipe[1];
        set_nonblocking(in_fd_);
        in_pending_ = options_.stdin_data;
        if (in_pending_.empty()) close_fd(in_fd_);
    }
}

Session::~Session() {
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close_fd(in_fd_);
    close_fd(out_fd_);
    close_fd(err_fd_);
    close_fd(master_);
    close_fd(slave_);
}

// Waits up to wait_ms for any descriptor to be ready, then moves what is
// ready: output into the captures, pending standard input into its pipe.
void Session::pump(int wait_ms) {
    pollfd fds[4];
    int n = 0;
    int out_i = -1, err_i = -1, tty_i = -1, in_i = -1;
    if (out_open_) { out_i = n; fds[n++] = {out_fd_, POLLIN, 0}; }
    if (err_open_) { err_i = n; fds[n++] = {err_fd_, POLLIN, 0}; }
    if (tty_open_) { tty_i = n; fds[n++] = {master_, POLLIN, 0}; }
    if (in_fd_ >= 0) { in_i = n; fds[n++] = {in_fd_, POLLOUT, 0}; }
    if (n == 0) {
        if (wait_ms > 0) usleep(static_cast<useconds_t>(wait_ms) * 1000);
        return;
    }
    if (!answers_due_.empty() && (wait_ms < 0 || wait_ms > 5)) wait_ms = 5;
    int ready = poll(fds, static_cast<nfds_t>(n), wait_ms);
    answer_queries();
    if (ready <= 0) return;
    if (out_i >= 0 && fds[out_i].revents && !drain(out_fd_, out_)) out_open_ = false;
    if (err_i >= 0 && fds[err_i].revents && !drain(err_fd_, err_)) err_open_ = false;
    if (tty_i >= 0 && fds[tty_i].revents && !drain(master_, tty_)) tty_open_ = false;
    // A query just read is answered now, as a terminal would, not at the
    // next wait.
    answer_queries();
    if (in_i >= 0 && fds[in_i].revents) {
        if (fds[in_i].revents & (POLLERR | POLLHUP)) {
            close_fd(in_fd_);
        } else {
            ssize_t w = write(in_fd_, in_pending_.data(), in_pending_.size());
            if (w > 0) in_pending_.erase(0, static_cast<std::size_t>(w));
            else if (w < 0 && errno != EAGAIN && errno != EINTR) in_pending_.clear();
            if (in_pending_.empty()) close_fd(in_fd_);
        }
    }
}

// Answers each start-up query (it ends with the device attributes query)
// the screen shows, as the terminal of options_.answer would, into the
// keyboard.
void Session::answer_queries() {
    static const std::string QUERY = "\x1b[c";
    std::size_t seen = 0;
    for (const std::string* screen : {&err_, &tty_})
        for (std::size_t at = screen->find(QUERY); at != std::string::npos; at = screen->find(QUERY, at + 1)) ++seen;
    for (; queries_seen_ < seen; ++queries_seen_) {
        std::string reply;
        if (options_.answer == RunOptions::Answer::Kitty) reply = "\x1b[?0u\x1b[?2026;2$y\x1b[?62;22c";
        if (options_.answer == RunOptions::Answer::Xterm)
            reply = "\x1b[?2026;0$y\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
        if (reply.empty()) continue;
        auto due = Clock::now() + std::chrono::milliseconds(options_.answer_delay_ms);
        if (options_.answer_split) {
            std::size_t half = reply.size() / 2;
            answers_due_.push_back({due, reply.substr(0, half)});
            answers_due_.push_back({due + std::chrono::milliseconds(60), reply.substr(half)});
        } else {
            answers_due_.push_back({due, reply});
        }
    }
    while (!answers_due_.empty() && answers_due_.front().first <= Clock::now()) {
        const std::string bytes = answers_due_.front().second;
        answers_due_.erase(answers_due_.begin());
        if (write(master_, bytes.data(), bytes.size()) < 0) return;  // the terminal is gone
    }
}

void Session::type(const std::string& bytes, int pause_ms) {
    auto pause_start = Clock::now();
    while (elapsed_ms(pause_start) < pause_ms) pump(pause_ms - static_cast<int>(elapsed_ms(pause_start)));
    // Keys typed while the line discipline is still canonical would wait for
    // a newline or be flushed when the program switches modes, so wait (a
    // little) for the program to take the terminal raw.
    auto wait_start = Clock::now();
    while (!reaped_ && elapsed_ms(wait_start) < 2000) {
        termios mode{};
        if (tcgetattr(slave_, &mode) == 0 && !(mode.c_lflag & ICANON)) break;
        if (reap(WNOHANG)) break;
        pump(5);
    }
    std::size_t done = 0;
    auto write_start = Clock::now();
    while (done < bytes.size() && elapsed_ms(write_start) < 2000) {
        ssize_t w = write(master_, bytes.data() + done, bytes.size() - done);
        if (w > 0) done += static_cast<std::size_t>(w);
        else if (w < 0 && errno != EAGAIN && errno != EINTR) break;
        else pump(5);
    }
    pump(0);
}

bool Session::wait_for_err(const std::string& text, int timeout_ms) {
    auto start = Clock::now();
    for (;;) {
        if (err_.find(text) != std::string::npos) return true;
        if (!err_open_ || elapsed_ms(start) >= timeout_ms) return false;
        pump(10);
    }
}

std::string Session::err_so_far() {
    pump(0);
    return err_;
}

void Session::hang_up() {
    pump(0);
    close_fd(master_);
    tty_open_ = false;
}

void Session::resize(int rows, int columns) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    ioctl(slave_, TIOCSWINSZ, &ws);
    pump(30);
}

void Session::send_signal(int sig) {
    if (pid_ > 0 && !reaped_) kill(pid_, sig);
}

long Session::elapsed() const { return static_cast<long>(elapsed_ms(started_)); }

bool Session::reap(int options) {
    if (reaped_) return true;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid_, &status, options, &usage) != pid_) return false;
    reaped_ = true;
    wait_status_ = status;
    max_rss_kb_ = usage.ru_maxrss;
    ended_after_ms_ = static_cast<long>(elapsed_ms(started_));
    return true;
}

RunResult Session::finish() {
    if (finished_) return result_;
    for (;;) {
        if (reap(WNOHANG)) break;
        if (elapsed_ms(started_) >= options_.timeout_ms) {
            kill(pid_, SIGKILL);
            reap(0);
            result_.timed_out = true;
            break;
        }
        // Both pipes at their end: the program is ending, so look more often.
        pump(out_open_ || err_open_ ? 10 : 1);
    }
    // Collect what is left; a command the program started may still hold the
    // pipes, so the wait is bounded.
    auto drain_start = Clock::now();
    while ((out_open_ || err_open_) && elapsed_ms(drain_start) < 1000) pump(10);
    pump(0);
    // The pty never reaches its end (the slave stays open here): take what is there.
    if (tty_open_) drain(master_, tty_);

    result_.out = out_;
    result_.err = err_;
    result_.tty = tty_;
    result_.max_rss_kb = max_rss_kb_;
    result_.ended_after_ms = ended_after_ms_;
    if (WIFEXITED(wait_status_)) result_.status = WEXITSTATUS(wait_status_);
    if (WIFSIGNALED(wait_status_)) result_.signal = WTERMSIG(wait_status_);
    termios now{};
    if (tcgetattr(slave_, &now) == 0 && saved_mode_.size() == sizeof(termios)) {
        termios before{};
        std::memcpy(&before, saved_mode_.data(), sizeof before);
        result_.mode_restored = same_mode(before, now);
    }
    finished_ = true;
    return result_;
}

RunResult run(const RunOptions& options, const std::vector<std::string>& keys) {
    Session session(options);
    for (const auto& k : keys) session.type(k);
    return session.finish();
}

TempDir::TempDir() {
    char name[] = "/tmp/e2eXXXXXX";
    if (!mkdtemp(name)) fail("mkdtemp");
    path_ = name;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path p = file(name);
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("harness: cannot write " + p.string());
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream f(file(name), std::ios::binary);
    if (!f) return {};
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool TempDir::exists(const std::string& name) const {
    struct stat st;
    return lstat(file(name).c_str(), &st) == 0;
}

bool messages_in_japanese() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        if (value && *value) return std::strncmp(value, "ja", 2) == 0;
    }
    return false;
}

std::string shipped_message(int number) {
    std::string path = std::string(ZARVEL_BINARY) + (messages_in_japanese() ? ".hlp" : ".en.hlp");
    std::ifstream f(path, std::ios::binary);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (std::atoi(line.c_str()) != number) continue;
        std::size_t colon = line.find(':');
        return colon == std::string::npos ? std::string() : line.substr(colon + 1);
    }
    return {};
}

std::string copy_program(const TempDir& dir, const std::string& name) {
    std::string to = dir.file(name);
    std::filesystem::copy_file(ZARVEL_BINARY, to, std::filesystem::copy_options::overwrite_existing);
    chmod(to.c_str(), 0755);
    return to;
}

// Reads "%4d" at i: blanks, then digits, padded to at least four columns
// and after exactly `lead` more blanks.
static bool take_padded_number(const std::string& t, std::size_t& i, std::size_t lead) {
    std::size_t start = i;
    while (i < t.size() && t[i] == ' ') ++i;
    std::size_t blanks = i - start;
    std::size_t digits_at = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    std::size_t digits = i - digits_at;
    return digits > 0 && blanks == lead + (digits < 4 ? 4 - digits : 0);
}

static bool take_text(const std::string& t, std::size_t& i, const std::string& expected) {
    if (t.compare(i, expected.size(), expected) != 0) return false;
    i += expected.size();
    return true;
}

std::string after_start_queries(const std::string& err) {
    return err.starts_with(START_QUERIES) ? err.substr(START_QUERIES.size()) : err;
}

bool is_debug_report(const std::string& text) {
    std::size_t i = 0;
    return take_text(text, i, "zarvel debug: Near Heep memory can be used\n") &&
           take_padded_number(text, i, 14) && take_text(text, i, " Kbytes in 1Kbyte and") &&
           take_padded_number(text, i, 1) && take_text(text, i, " bytes in 64bytes\n") &&
           i == text.size();
}

}  // namespace e2e
