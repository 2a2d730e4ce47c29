// Every byte the program writes goes through one of these streams: the
// screen writer and the message writer on standard error (buffered, flushed
// before each key read and before the program ends), the console writer on
// the terminal device, built commands on standard output or the output
// file, and the history file.
#pragma once

#include <cstddef>
#include <string>

class OutStream {
public:
    OutStream() = default;
    explicit OutStream(int fd) : fd_(fd) {}
    OutStream(const OutStream&) = delete;
    OutStream& operator=(const OutStream&) = delete;
    ~OutStream();

    void write(const char* bytes, std::size_t n);
    void puts(const char* text);
    void putc(char c) { write(&c, 1); }
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes everything buffered; returns false when a write failed.
    bool flush();
    bool is_open() const { return fd_ >= 0; }
    bool is_terminal() const;
    int fd() const { return fd_; }
    // Opens a file for writing ("wt": emptied, "at": appended to). Returns
    // false when the file cannot be opened; the stream is then closed.
    bool open_file(const char* path, bool append);
    // Flushes and closes the stream; the standard streams are only flushed.
    // Returns false when flushing or closing failed.
    bool close();
    bool failed() const { return failed_; }

    // Capturing for unit tests: bytes go into a string instead of the fd.
    void capture_begin();
    std::string capture_take();  // returns what was captured and stops
    bool capturing() const { return capturing_; }

private:
    int fd_ = -1;
    bool owned_ = false;
    bool failed_ = false;
    bool capturing_ = false;
    std::string buffer_;
};

// The three writers of the terminal. The screen writer carries the form
// (its text and escape sequences); the message writer carries what the
// program says to the user (errors, the usage, echoed commands). Both go to
// standard error through one buffer, so their bytes keep the order in which
// they were written.
OutStream& screen_stream();
OutStream& message_stream();
// The console writer: straight to the terminal device (/dev/tty), bypassing
// standard error; the screen writer when there is none.
OutStream& console_stream();
OutStream& std_output();    // standard output

// Quick screen output through the console writer: the screen writer's
// bytes are flushed first and the text is written at once, so that the
// order on the terminal stays the same.
void console_write(const char* text);
void console_flush();

// Flushes every standard stream (before a key read, a command run, the end).
void flush_all_streams();
