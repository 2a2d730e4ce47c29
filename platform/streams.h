// Every byte the program writes goes through one of these streams: the
// screen and messages on standard error (buffered, flushed before each key
// read and before the program ends), built commands on standard output or
// the output file, and the history file.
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

OutStream& err_stream();    // standard error: screen and messages
OutStream& std_output();    // standard output

// Quick screen output: writes straight to the terminal device (/dev/tty),
// bypassing standard error; falls back to standard error when there is none.
// Flushed together with the screen before each key read.
void console_write(const char* text);
void console_flush();
OutStream& console_stream();

// Flushes every standard stream (before a key read, a command run, the end).
void flush_all_streams();
