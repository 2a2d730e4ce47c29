// Runs the built zarvel under a pseudo-terminal: its terminal is the pty
// (standard input, or only the controlling terminal when standard input is
// piped), standard output and standard error are captured separately, keys
// are typed into the pty, and a hung program fails instead of hanging.
// Standard error is a terminal of its own (a second pty, raw, so that its
// bytes arrive unchanged), as it is when a user starts the program, or a
// pipe, as after 2>file.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

// The default keys of the key map, and the PC arrow keys, as typed.
namespace keys {
inline const std::string ESC = "\x1b";          // quit
inline const std::string RUN = "\r";            // run, then the form again
inline const std::string RUN_EXIT = "\x11";     // Ctrl-Q: run and leave
inline const std::string NEXT = "\x18";         // Ctrl-X: next field
inline const std::string HIST_BACK = "\x1a";    // Ctrl-Z: history from its oldest end
inline const std::string HIST_FORWARD = "\x17"; // Ctrl-W: history from its newest end
inline const std::string CLEAR = "\x03";        // Ctrl-C: clear the field
inline const std::string CHOICE_RIGHT = "\x04"; // Ctrl-D: cursor right, next choice
inline const std::string UP = "\x1b[A";
inline const std::string DOWN = "\x1b[B";
inline const std::string RIGHT = "\x1b[C";
inline const std::string LEFT = "\x1b[D";
}  // namespace keys

struct RunOptions {
    std::vector<std::string> args;  // words after the program name
    // Added or replaced. The program runs with LC_CTYPE=C (and no LC_ALL)
    // unless these name a locale.
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<std::string> unset;  // removed from the environment (before env is set); TERM is xterm unless changed
    std::string cwd;                // empty: the current directory
    bool pipe_stdin = false;        // standard input is a pipe fed with stdin_data
    bool no_terminal = false;       // no controlling terminal (with pipe_stdin: none at all)
    bool pipe_stderr = false;       // standard error is a pipe, not a terminal
    std::string stdin_data;
    std::string program;            // empty: the built zarvel
    int timeout_ms = 10000;
    long long file_size_limit = -1;  // RLIMIT_FSIZE of the child in bytes; -1: unchanged
    // Standard output captured, closed, or a pipe whose reading end is closed.
    enum class Stdout { Captured, Closed, BrokenPipe } stdout_kind = Stdout::Captured;
    bool close_stdin = false;   // started with descriptor 0 closed
    bool close_stderr = false;  // started with descriptor 2 closed (nothing is captured)
    int umask = -1;             // the child's umask; -1: unchanged
    // How the terminal answers the program's start-up queries: as xterm
    // does (the device attributes only), as a terminal with the kitty
    // keyboard protocol does (its flags first), or not at all.
    enum class Answer { Xterm, Kitty, None } answer = Answer::Xterm;
    int answer_delay_ms = 0;   // the answer comes this late
    bool answer_split = false;  // the answer comes in two parts, 60 ms apart
};

struct RunResult {
    std::string out;      // standard output
    std::string err;      // standard error (the screen)
    std::string tty;      // bytes the program wrote to the terminal device itself
    int status = -1;      // exit status, or -1
    int signal = 0;       // terminating signal, or 0
    bool timed_out = false;
    bool mode_restored = false;  // the pty's termios after the exit equals the one before
    long max_rss_kb = 0;  // the program's peak resident memory (wait4)
    long ended_after_ms = 0;  // from the start to the moment its end was seen
};

class Session {
public:
    explicit Session(const RunOptions& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Types bytes into the terminal, after a small pause so that the
    // program has read what came before.
    void type(const std::string& bytes, int pause_ms = 30);
    // Waits until standard error holds `text` (true) or the timeout passes.
    bool wait_for_err(const std::string& text, int timeout_ms = 5000);
    std::string err_so_far();
    void send_signal(int sig);
    // Closes the pty master: the terminal goes away under the program.
    void hang_up();
    // Gives the terminal a new size (the program gets SIGWINCH).
    void resize(int rows, int columns);
    int pid() const { return pid_; }
    // Milliseconds since the program was started.
    long elapsed() const;
    // Waits for the exit (killing the program after the timeout).
    RunResult finish();

private:
    void pump(int wait_ms);
    void answer_queries();
    RunOptions options_;
    // The start-up queries seen and answered, and answer bytes still due.
    std::size_t queries_seen_ = 0;
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> answers_due_;
    int pid_ = -1;
    int master_ = -1;
    int slave_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    std::string out_, err_, tty_;
    std::vector<char> saved_mode_;
    bool finished_ = false;
    RunResult result_;
    int in_fd_ = -1;              // write end of the piped standard input
    std::string in_pending_;      // bytes not yet written to it
    bool reaped_ = false;         // the child has been waited for
    int wait_status_ = 0;
    bool reap(int options);       // waits for the child (WNOHANG or 0); true once reaped
    long max_rss_kb_ = 0;
    long ended_after_ms_ = 0;
    bool out_open_ = false, err_open_ = false, tty_open_ = false;
    std::chrono::steady_clock::time_point started_;
};

// Runs to the end: types every key string in order (with pauses) and waits.
RunResult run(const RunOptions& options, const std::vector<std::string>& keys = {});

// A fresh temporary directory, removed with its contents at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;  // empty when missing
    bool exists(const std::string& name) const;

private:
    std::string path_;
};

// Whether the message language of this process (LC_ALL, LC_MESSAGES, LANG,
// the first set and non-empty) is Japanese, as the program decides it.
bool messages_in_japanese();

// The text the message file beside the built zarvel gives for an error
// number (what follows the colon of its line), or "" when it has none: the
// English file, or the Japanese one when the message language is Japanese,
// as the program run with this process's environment chooses.
std::string shipped_message(int number);

// Copies the built zarvel into `dir` (without its message file) and returns
// the copy's path.
std::string copy_program(const TempDir& dir, const std::string& name = "zarvel");

// Whether `text` is exactly the debug report (two lines, any figures).
bool is_debug_report(const std::string& text);
// The terminal queries a form for a person sends first, at start-up, in one
// write.
inline const std::string START_QUERIES = "\x1b[?u\x1b[?2026$p\x1b[c";
// The screen's bytes without them: what an ending before the form leaves on
// the screen.
std::string after_start_queries(const std::string& err);

}  // namespace e2e
