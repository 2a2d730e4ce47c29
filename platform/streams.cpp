/*
 * Buffers what the program writes, converts it for output and hands it to a descriptor through
 * write_all. Each writer has its own encoder, so a half-received character waits with the writer
 * that got it, but a writer with a sink puts its converted bytes into the sink's buffer and leaves
 * flushing to the sink. The screen and message writers share standard error's buffer this way
 * until screen_to_terminal moves the screen writer to the terminal device. Bytes leave on a flush,
 * on close or once a buffer reaches FLUSH_AT.
 */
#include "platform/streams.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Writes all bytes, retrying after interruptions; false on failure.
bool write_all(int fd, const char* bytes, std::size_t n) {
    while (n > 0) {
        ssize_t done = ::write(fd, bytes, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            // A descriptor left non-blocking (by another program on the same
            // terminal): wait until it takes more, so that no part is dropped.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd out{fd, POLLOUT, 0};
                if (::poll(&out, 1, -1) >= 0 || errno == EINTR) continue;
            }
            return false;
        }
        // A write may take only part: if 60 of 100 bytes go out, the next round sends the
        // remaining 40.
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

void OutStream::take(const char* bytes, std::size_t n) {
    OutStream& owner = sink_ ? *sink_ : *this;
    if (codec_active()) {
        encoder_.put(bytes, n, owner.buffer_);
    } else {
        owner.buffer_.append(bytes, n);
    }
    // A capture or a hold must keep its bytes however many there are, so size alone does not flush
    // them.
    if (!owner.capturing_ && !owner.held_ && owner.buffer_.size() >= FLUSH_AT) owner.flush();
}

void OutStream::write(const char* bytes, std::size_t n) { take(bytes, n); }

void OutStream::puts(const char* text) { take(text, std::strlen(text)); }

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
    // At most 511 bytes and the NUL fit in the small buffer; n is the full length, so this one has
    // room. The first pass used up args, which is why it is started again.
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    write(big.data(), static_cast<std::size_t>(n));
}

bool OutStream::flush() {
    if (sink_) return sink_->flush();
    if (capturing_ || held_ || buffer_.empty()) return !failed_;
    if (fd_ < 0 || !write_all(fd_, buffer_.data(), buffer_.size())) {
        if (!failed_) error_ = fd_ < 0 ? EBADF : errno;
        failed_ = true;
    }
    // The bytes are dropped after a failure too, so that a part already written is not sent twice;
    // failed_ stays set and later flushes still return false.
    buffer_.clear();
    return !failed_;
}

void OutStream::finish() {
    OutStream& owner = sink_ ? *sink_ : *this;
    encoder_.finish(owner.buffer_);
}

bool OutStream::is_terminal() const { return fd() >= 0 && ::isatty(fd()) == 1; }

bool OutStream::open_file(const char* path, bool append) {
    close();
    int flags = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
    int fd = ::open(codec_file_name(path).c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    fd_ = fd;
    owned_ = true;
    // close leaves the failure state as it was, so a new file has to clear it.
    failed_ = false;
    error_ = 0;
    return true;
}

void OutStream::mark_closed() {
    if (sink_) return sink_->mark_closed();
    // With no descriptor, the next flush that has bytes to write fails with EBADF without calling
    // write.
    fd_ = -1;
}

bool OutStream::close() {
    // A waiting lead byte must be in the buffer before the flush, and the flush must come before
    // the descriptor is closed.
    finish();
    bool ok = flush();
    if (owned_ && fd_ >= 0) {
        if (::close(fd_) != 0) ok = false;
        fd_ = -1;
        owned_ = false;
    }
    return ok;
}

void OutStream::capture_begin() {
    if (sink_) return sink_->capture_begin();
    // Earlier bytes go to the descriptor and stay out of the capture; the clear below drops what a
    // hold or a running capture made flush keep.
    flush();
    capturing_ = true;
    buffer_.clear();
}

std::string OutStream::capture_take() {
    if (sink_) return sink_->capture_take();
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

// The screen gets the width rule; messages (reports, echoed commands) keep
// every byte as it came.
OutStream& screen_stream() {
    static OutStream stream(standard_error(), CodecTarget::SCREEN);
    static const bool laid_out = (stream.leave_run_padding(), true);
    (void)laid_out;
    return stream;
}

OutStream& message_stream() {
    static OutStream stream(standard_error(), CodecTarget::DATA);
    return stream;
}

OutStream& std_output() {
    static OutStream stream(1);
    return stream;
}

namespace {

// The terminal device as a writer; closed when there is none.
OutStream& terminal_device() {
    static OutStream tty(terminal_descriptor(), CodecTarget::SCREEN);
    static const bool laid_out = (tty.leave_run_padding(), true);
    (void)laid_out;
    return tty;
}

}  // namespace

int terminal_descriptor() {
    // -2 means not tried yet. A failed open leaves -1, so the device is not tried again and later
    // calls get the same errno back from reason.
    static int fd = -2;
    static int reason = 0;
    if (fd == -2) {
        fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        reason = errno;
    }
    if (fd < 0) errno = reason;
    return fd;
}

OutStream& console_stream() {
    OutStream& tty = terminal_device();
    return tty.is_open() ? tty : screen_stream();
}

void screen_to_terminal() {
    if (::isatty(2) == 1 || !terminal_device().is_open()) return;
    // Bytes already buffered for standard error must leave before the sink changes, since
    // afterwards the screen writer's flush reaches only the terminal device.
    screen_stream().flush();
    screen_stream().send_to(terminal_device());
}

void console_write(const char* text) {
    // The screen writer's bytes come first on the terminal; the console's
    // are written at once so that the order on the screen stays the same.
    OutStream& console = console_stream();
    if (&console != &screen_stream()) screen_stream().flush();
    console.puts(text);
    console.flush();
}


void flush_all_streams() {
    standard_error().flush();
    // While the screen writer shares standard error's buffer this finds nothing left to write;
    // once moved, it flushes the terminal device.
    screen_stream().flush();
    std_output().flush();
}

void finish_all_streams() {
    // Waiting lead bytes enter the buffers first, and the hold on standard output ends before the
    // flush, which would otherwise skip it.
    screen_stream().finish();
    message_stream().finish();
    std_output().finish();
    std_output().release();
    flush_all_streams();
}
