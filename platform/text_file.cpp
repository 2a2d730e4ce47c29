#include "platform/text_file.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/locale_codec.h"

namespace {

// Reads the rest of the file and converts it in, once.
void read_whole(TextFile* file) {
    std::string bytes;
    char chunk[8192];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file->file)) > 0) bytes.append(chunk, n);
    file->text = codec_in_file(bytes);
    file->next = 0;
    file->whole = true;
}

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
    if (!file) return nullptr;
    // A directory opens for reading here but holds no lines: it is no file.
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return owned_text_file(file);
}

TextFile* text_stdin() {
    static TextFile in;
    in.file = stdin;
    in.owned = false;
    in.whole = false;
    in.text.clear();
    in.next = 0;
    return &in;
}

bool text_read_line(TextFile* file, char* buf, std::size_t cap) {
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
