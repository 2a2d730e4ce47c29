#include "platform/text_file.h"

#include <cerrno>
#include <cstdio>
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

// Reads the rest of the file and converts it in, once.
void read_whole(TextFile* file) {
    std::string bytes;
    char chunk[8192];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file->file)) > 0) {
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

// The next byte of the file, or EOF.
int next_byte(TextFile* file) {
    if (!file->whole) return std::getc(file->file);
    if (file->next >= file->text.size()) return EOF;
    return static_cast<unsigned char>(file->text[file->next++]);
}

void put_back(TextFile* file, int c) {
    if (file->whole) {
        --file->next;
    } else {
        std::ungetc(c, file->file);
    }
}

const std::map<std::string, std::string>* memory_files = nullptr;

TextFile* owned_text_file(std::FILE* file) {
    TextFile* text = new TextFile;
    text->file = file;
    return text;
}

}  // namespace

void text_files_from_memory(const std::map<std::string, std::string>* files) { memory_files = files; }

TextFile* text_open(const char* path) {
    if (memory_files) {
        auto found = memory_files->find(path);
        if (found == memory_files->end()) return nullptr;
        const std::string& bytes = found->second;
        // An empty file needs a buffer too; it reads as empty all the same.
        std::FILE* file = bytes.empty() ? ::fmemopen(const_cast<char*>(""), 1, "rb")
                                        : ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
        if (!file) return nullptr;
        if (bytes.empty()) std::fseek(file, 0, SEEK_END);
        return owned_text_file(file);
    }
    std::FILE* file = std::fopen(codec_file_name(path).c_str(), "rb");
    if (!file) {
        // Waiting for a FIFO's writer, say: a terminating signal ends it.
        if (errno == EINTR) check_termination();
        return nullptr;
    }
    // A directory opens for reading here but holds no lines: it is no file.
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    if (S_ISREG(st.st_mode)) opened_files.push_back(identity_of(st));
    return owned_text_file(file);
}

TextFile* text_stdin() {
    static TextFile in;
    in.file = stdin;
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
    int c = EOF;
    while (n + 1 < cap) {
        c = next_byte(file);
        if (c == EOF) break;
        if (c == '\r') {
            // A CR right before the LF is dropped.
            int next = next_byte(file);
            if (next == '\n') {
                c = '\n';
            } else {
                if (next != EOF) put_back(file, next);
            }
        }
        buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buf[n] = '\0';
    if (c == EOF) check_termination();  // the read was cut short by it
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
    while ((n = std::fread(chunk, 1, sizeof chunk, file->file)) > 0) {
        check_termination();
        file->total += n;
        if (file->total > heap_limit_bytes()) {
            passed_bound(file, TextLimit::OUT_OF_MEMORY);
            return false;
        }
        bytes.append(chunk, n);
    }
    check_termination();
    return std::ferror(file->file) == 0;
}

void text_close(TextFile* file) {
    if (!file) return;
    if (file->owned) {
        if (file->file) std::fclose(file->file);
        delete file;
    }
}

bool stdin_is_terminal() { return isatty(0) == 1; }

bool reopen_stdin_on_console() {
    // The descriptor the console writer has, so that the device is opened once.
    int fd = terminal_descriptor();
    if (fd < 0) return false;
    if (fd != 0 && ::dup2(fd, 0) < 0) return false;
    clearerr(stdin);
    return true;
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
