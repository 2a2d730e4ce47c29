// Every byte the program writes goes through one of these streams: the
// screen writer and the message writer on standard error (buffered, flushed
// before each key read and before the program ends), the console writer on
// the terminal device, built commands on standard output or the output
// file, and the history file. When standard error is no terminal, the
// screen writer goes to the terminal device too (screen_to_terminal).
//
// Each stream converts what it is given from Shift-JIS into the locale's
// encoding as it takes it (locale_codec.h): the screen and console writers
// with the screen's width rule, the others byte-exact. A lead byte at the
// end of a write waits for the next one, also across a flush.
#pragma once

#include <cstddef>
#include <string>

#include "platform/locale_codec.h"

class OutStream {
public:
    OutStream() = default;
    explicit OutStream(int fd, CodecTarget target = CodecTarget::DATA) : fd_(fd), encoder_(target) {}
    // A writer of its own whose bytes go into another stream's buffer, in
    // the order they are written.
    OutStream(OutStream& sink, CodecTarget target) : sink_(&sink), encoder_(target) {}
    // Sends this writer's bytes into `sink` from now on.
    void send_to(OutStream& sink) { sink_ = &sink; }
    OutStream(const OutStream&) = delete;
    OutStream& operator=(const OutStream&) = delete;
    ~OutStream();

    void write(const char* bytes, std::size_t n);
    void puts(const char* text);
    void putc(char c) { write(&c, 1); }
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Writes everything buffered; returns false when a write failed.
    bool flush();
    // Converts a lead byte still waiting as a byte of its own (at the end).
    void finish();
    bool is_open() const { return sink_ ? sink_->is_open() : fd_ >= 0; }
    bool is_terminal() const;
    int fd() const { return sink_ ? sink_->fd() : fd_; }
    // Opens a file for writing ("wt": emptied, "at": appended to), the name
    // given as the program holds it. Returns false when the file cannot be
    // opened; the stream is then closed.
    bool open_file(const char* path, bool append);
    // Flushes and closes the stream; the standard streams are only flushed.
    // Returns false when flushing or closing failed.
    bool close();
    bool failed() const { return failed_; }
    // The reason of the first failure (an errno value); 0 when none.
    int error() const { return sink_ ? sink_->error() : error_; }
    // The descriptor was closed when the program started (a stand-in holds
    // its number): every write fails as it would have.
    void mark_closed();
    // Holding: what is written stays in the buffer, flushes write nothing,
    // until release (after which the next flush writes it all, in order).
    void hold() { held_ = true; }
    void release() { held_ = false; }
    bool held() const { return held_; }
    // The blanks of characters drawn narrower are left to the writer (the
    // screen lays them out in its cells).
    void leave_run_padding() { encoder_.set_padding(false); }

    // Capturing for unit tests: bytes go into a string instead of the fd.
    void capture_begin();
    std::string capture_take();  // returns what was captured and stops
    bool capturing() const { return sink_ ? sink_->capturing() : capturing_; }

private:
    void take(const char* bytes, std::size_t n);
    int fd_ = -1;
    bool owned_ = false;
    bool failed_ = false;
    int error_ = 0;
    bool capturing_ = false;
    bool held_ = false;
    std::string buffer_;
    OutStream* sink_ = nullptr;
    CodecEncoder encoder_;
};

// The three writers of the terminal. The screen writer carries the form
// (its text and escape sequences, from the screen's cells, which lay out
// the blanks of narrow characters themselves); the message writer carries what the
// program says to the user (errors, the usage, echoed commands). Both go to
// standard error through one buffer, so their bytes keep the order in which
// they were written.
OutStream& screen_stream();
OutStream& message_stream();
// The console writer: straight to the terminal device (/dev/tty), bypassing
// standard error; the screen writer when there is none.
OutStream& console_stream();
// The terminal device (/dev/tty), opened for reading and writing at its
// first use and kept open: the console writer writes to it, and standard
// input is reopened on it. -1 (with errno set) when there is none.
int terminal_descriptor();
// When standard error is no terminal (redirected to a file or a pipe), the
// screen writer's bytes go to the terminal device from now on, so that the
// form shows while standard error keeps only the messages. With standard
// error a terminal, or no terminal device to open, nothing changes.
void screen_to_terminal();
OutStream& std_output();    // standard output

// Quick screen output through the console writer: the screen writer's
// bytes are flushed first and the text is written at once, so that the
// order on the terminal stays the same.
void console_write(const char* text);

// Flushes every standard stream (before a key read, a command run, the end).
void flush_all_streams();
// Flushes them for the last time: a lead byte still waiting goes out too,
// and standard output held until the end is released.
void finish_all_streams();
