#include "platform/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/heap.h"
#include "platform/locale_codec.h"
#include "platform/signals.h"
#include "platform/state_reset.h"
#include "platform/streams.h"

namespace {

void (*limit_handler)(TextLimit) = nullptr;

// A bound was passed: the handler ends the program; without one the file
// ends here.
void passed_bound(TextFile* file, TextLimit limit) {
    if (limit_handler) limit_handler(limit);
    file->ended = true;
}

// Counts n more bytes of the file, of which the last `tail` have no line end
// after them (all n when none ends a line); false when a bound is passed.
// Only a file read whole is held, and so bounded in all.
bool count_bytes(TextFile* file, std::size_t n, std::size_t tail, bool line_ended, bool held) {
    file->total += n;
    file->line_bytes = line_ended ? tail : file->line_bytes + n;
    if (file->line_bytes > TEXT_LINE_BOUND) {
        passed_bound(file, TextLimit::LINE_TOO_LONG);
        return false;
    }
    if (held && file->total > heap_limit_bytes()) {
        passed_bound(file, TextLimit::OUT_OF_MEMORY);
        return false;
    }
    return true;
}

constexpr int END = -1;

// Up to cap bytes from the file's source, past its buffer; 0 at its end or
// when reading failed. Reads go straight to the descriptor (a FIFO or a
// terminal gives what it has); a signal that only interrupts is waited out.
std::size_t read_source(TextFile* file, char* out, std::size_t cap) {
    if (file->at_end) return 0;
    if (file->memory) {
        std::size_t n = std::min(cap, file->memory->size() - file->memory_taken);
        std::memcpy(out, file->memory->data() + file->memory_taken, n);
        file->memory_taken += n;
        if (n == 0) file->at_end = true;
        return n;
    }
    for (;;) {
        ssize_t n = ::read(file->fd, out, cap);
        if (n > 0) return static_cast<std::size_t>(n);
        if (n < 0 && errno == EINTR) {
            check_termination();
            continue;
        }
        if (n < 0) file->failed = true;
        file->at_end = true;
        return 0;
    }
}

// Up to cap bytes: what the buffer holds first, then from the source.
std::size_t read_some(TextFile* file, char* out, std::size_t cap) {
    if (file->taken < file->buffered) {
        std::size_t n = std::min(cap, file->buffered - file->taken);
        std::memcpy(out, file->buffer + file->taken, n);
        file->taken += n;
        return n;
    }
    return read_source(file, out, cap);
}

// Reads the rest of the file and converts it in, once.
void read_whole(TextFile* file) {
    std::string bytes;
    char chunk[8192];
    std::size_t n;
    while ((n = read_some(file, chunk, sizeof chunk)) > 0) {
        check_termination();
        const void* last = ::memrchr(chunk, '\n', n);
        std::size_t tail = last ? n - 1 - static_cast<std::size_t>(static_cast<const char*>(last) - chunk) : n;
        if (!count_bytes(file, n, tail, last != nullptr, true)) break;
        bytes.append(chunk, n);
    }
    check_termination();  // the read was cut short by it
    file->text = codec_in_file(bytes);
    file->next = 0;
    file->whole = true;
}

// Files opened this run, as they were then.
struct Identity {
    dev_t dev;
    ino_t ino;
    off_t size;
    struct timespec mtime;
    struct timespec ctime;
    bool operator==(const Identity& o) const {
        return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};
std::vector<Identity> opened_files;

Identity identity_of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }

void forget_opened_files() {
    opened_files.clear();
    limit_handler = nullptr;
}
const StateReset state_reset{"text files", ResetStage::platform, forget_opened_files};

// The next byte of the file, or END.
int next_byte(TextFile* file) {
    if (file->whole) {
        if (file->next >= file->text.size()) return END;
        return static_cast<unsigned char>(file->text[file->next++]);
    }
    if (file->taken == file->buffered) {
        file->buffered = read_source(file, file->buffer, sizeof file->buffer);
        file->taken = 0;
        if (file->buffered == 0) return END;
    }
    return static_cast<unsigned char>(file->buffer[file->taken++]);
}

// Gives back the byte next_byte has just given.
void put_back(TextFile* file) {
    if (file->whole) {
        --file->next;
    } else {
        --file->taken;
    }
}

const std::map<std::string, std::string>* memory_files = nullptr;

TextFile* owned_text_file(int fd, const std::string* memory) {
    TextFile* text = new TextFile;
    text->fd = fd;
    text->memory = memory;
    return text;
}

}  // namespace

void text_files_from_memory(const std::map<std::string, std::string>* files) { memory_files = files; }

TextFile* text_open(const char* path) {
    if (memory_files) {
        auto found = memory_files->find(path);
        if (found == memory_files->end()) return nullptr;
        return owned_text_file(-1, &found->second);
    }
    int fd = ::open(codec_file_name(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Waiting for a FIFO's writer, say: a terminating signal ends it.
        if (errno == EINTR) check_termination();
        return nullptr;
    }
    // A directory opens for reading here but holds no lines: it is no file.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return nullptr;
    }
    if (S_ISREG(st.st_mode)) opened_files.push_back(identity_of(st));
    return owned_text_file(fd, nullptr);
}

TextFile* text_stdin() {
    static TextFile in;
    in.fd = 0;
    in.memory = nullptr;
    in.buffered = 0;
    in.taken = 0;
    in.at_end = false;
    in.failed = false;
    in.owned = false;
    in.whole = false;
    in.text.clear();
    in.next = 0;
    in.line_bytes = 0;
    in.total = 0;
    in.ended = false;
    return &in;
}

void text_set_limit_handler(void (*handler)(TextLimit)) { limit_handler = handler; }

bool text_file_unchanged_since_read(const char* path) {
    struct stat st;
    if (::stat(codec_file_name(path).c_str(), &st) != 0) return false;
    Identity now = identity_of(st);
    for (const Identity& seen : opened_files) {
        if (seen == now) return true;
    }
    return false;
}

void text_file_count_as_read(const char* path) {
    struct stat st;
    if (::stat(codec_file_name(path).c_str(), &st) == 0) opened_files.push_back(identity_of(st));
}

bool text_read_line(TextFile* file, char* buf, std::size_t cap) {
    check_termination();
    buf[0] = '\0';
    if (file->ended) return false;
    if (!file->whole && codec_active()) read_whole(file);
    std::size_t n = 0;
    int c = END;
    while (n + 1 < cap) {
        c = next_byte(file);
        if (c == END) break;
        if (c == '\r') {
            // A CR right before the LF is dropped.
            int next = next_byte(file);
            if (next == '\n') {
                c = '\n';
            } else {
                if (next != END) put_back(file);
            }
        }
        buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buf[n] = '\0';
    if (c == END) check_termination();  // the read was cut short by it
    // Read whole, the file was measured as it came in.
    if (!file->whole && n > 0 && !count_bytes(file, n, 0, buf[n - 1] == '\n', false)) {
        buf[0] = '\0';
        return false;
    }
    return n > 0;
}

TextFile* text_from_internal(std::string text) {
    TextFile* file = new TextFile;
    file->whole = true;
    file->text = std::move(text);
    return file;
}

bool text_read_raw(TextFile* file, std::string& bytes) {
    bytes.clear();
    char chunk[8192];
    std::size_t n;
    while ((n = read_some(file, chunk, sizeof chunk)) > 0) {
        check_termination();
        file->total += n;
        if (file->total > heap_limit_bytes()) {
            passed_bound(file, TextLimit::OUT_OF_MEMORY);
            return false;
        }
        bytes.append(chunk, n);
    }
    check_termination();
    return !file->failed;
}

void text_close(TextFile* file) {
    if (!file) return;
    if (file->owned) {
        if (file->fd >= 0) ::close(file->fd);
        delete file;
    }
}

bool stdin_is_terminal() { return isatty(0) == 1; }

bool reopen_stdin_on_console() {
    // The descriptor the console writer has, so that the device is opened once.
    int fd = terminal_descriptor();
    if (fd < 0) return false;
    return fd == 0 || ::dup2(fd, 0) >= 0;
}

bool text_read_whole_line(TextFile* file, std::string& line) {
    line.clear();
    char chunk[256];
    bool read = false;
    bool ended = false;  // a NUL byte was met
    for (;;) {
        std::memset(chunk, 0, sizeof chunk);
        if (!text_read_line(file, chunk, sizeof chunk)) break;
        read = true;
        // The bytes read fill the chunk from its start, a newline last.
        const char* newline = static_cast<const char*>(std::memchr(chunk, '\n', sizeof chunk));
        std::size_t taken = newline ? static_cast<std::size_t>(newline - chunk) + 1 : sizeof chunk - 1;
        std::size_t length = std::strlen(chunk);
        if (!ended) line.append(chunk, length);
        if (length < taken) ended = true;
        if (newline) break;
    }
    if (!read) return false;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return true;
}
