#include "platform/streams.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes all bytes, retrying after interruptions; false on failure.
bool write_all(int fd, const char* bytes, std::size_t n) {
    while (n > 0) {
        ssize_t done = ::write(fd, bytes, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

constexpr std::size_t FLUSH_AT = 64 * 1024;

}  // namespace

OutStream::~OutStream() {
    if (owned_) close();
}

void OutStream::write(const char* bytes, std::size_t n) {
    buffer_.append(bytes, n);
    if (!capturing_ && buffer_.size() >= FLUSH_AT) flush();
}

void OutStream::puts(const char* text) {
    for (const char* p = text; *p; ++p) buffer_.push_back(*p);
    if (!capturing_ && buffer_.size() >= FLUSH_AT) flush();
}

void OutStream::printf(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof small) {
        write(small, static_cast<std::size_t>(n));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    write(big.data(), static_cast<std::size_t>(n));
}

bool OutStream::flush() {
    if (capturing_ || buffer_.empty()) return !failed_;
    if (fd_ < 0 || !write_all(fd_, buffer_.data(), buffer_.size())) failed_ = true;
    buffer_.clear();
    return !failed_;
}

bool OutStream::is_terminal() const { return fd_ >= 0 && ::isatty(fd_) == 1; }

bool OutStream::open_file(const char* path, bool append) {
    close();
    int flags = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
    int fd = ::open(path, flags | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    fd_ = fd;
    owned_ = true;
    failed_ = false;
    return true;
}

bool OutStream::close() {
    bool ok = flush();
    if (owned_ && fd_ >= 0) {
        if (::close(fd_) != 0) ok = false;
        fd_ = -1;
        owned_ = false;
    }
    return ok;
}

void OutStream::capture_begin() {
    flush();
    capturing_ = true;
    buffer_.clear();
}

std::string OutStream::capture_take() {
    std::string taken;
    taken.swap(buffer_);
    capturing_ = false;
    return taken;
}

namespace {

OutStream& standard_error() {
    static OutStream stream(2);
    return stream;
}

}  // namespace

OutStream& screen_stream() { return standard_error(); }

OutStream& message_stream() { return standard_error(); }

OutStream& std_output() {
    static OutStream stream(1);
    return stream;
}

OutStream& console_stream() {
    static OutStream tty;
    static bool tried = false;
    if (!tried) {
        tried = true;
        tty.open_file("/dev/tty", true);
    }
    return tty.is_open() ? tty : screen_stream();
}

void console_write(const char* text) {
    // The screen writer's bytes come first on the terminal; the console's
    // are written at once so that the order on the screen stays the same.
    OutStream& console = console_stream();
    if (&console != &screen_stream()) screen_stream().flush();
    console.puts(text);
    console.flush();
}

void console_flush() { console_stream().flush(); }

void flush_all_streams() {
    standard_error().flush();
    std_output().flush();
}
