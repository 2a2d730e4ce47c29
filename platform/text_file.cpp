#include "platform/text_file.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const std::map<std::string, std::string>* memory_files = nullptr;
}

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
        return new TextFile{file, true};
    }
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    // A directory opens for reading here but holds no lines: it is no file.
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return new TextFile{file, true};
}

TextFile* text_stdin() {
    static TextFile in{stdin, false};
    in.file = stdin;
    return &in;
}

bool text_read_line(TextFile* file, char* buf, std::size_t cap) {
    std::size_t n = 0;
    std::FILE* f = file->file;
    int c = EOF;
    while (n + 1 < cap) {
        c = std::getc(f);
        if (c == EOF) break;
        if (c == '\r') {
            // A CR right before the LF is dropped.
            int next = std::getc(f);
            if (next == '\n') {
                c = '\n';
            } else {
                if (next != EOF) std::ungetc(next, f);
            }
        }
        buf[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buf[n] = '\0';
    return n > 0;
}

void text_close(TextFile* file) {
    if (!file) return;
    if (file->owned) {
        std::fclose(file->file);
        delete file;
    }
}

bool stdin_is_terminal() { return isatty(0) == 1; }

bool reopen_stdin_on_console() {
    int fd = ::open("/dev/tty", O_RDWR);
    if (fd < 0) return false;
    if (fd != 0) {
        if (::dup2(fd, 0) < 0) {
            ::close(fd);
            return false;
        }
        ::close(fd);
    }
    clearerr(stdin);
    return true;
}
