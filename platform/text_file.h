// Reading text files (scripts, string files, the history and message files)
// line by line. A line ends at LF and a CR right before the LF is dropped; a
// longer line than the buffer holds is read in pieces, each piece a line of
// its own.
//
// When the locale's encoding is converted, a file is read whole at its first
// line: valid in the locale's encoding, it is converted in; otherwise it is
// taken as Shift-JIS as it is.
//
// No file is read past bounds: a physical line may hold at most
// TEXT_LINE_BOUND bytes, and a file read whole no more bytes than the
// heap's limit (heap.h). Passing one runs the limit handler, which ends the
// program; without one the file ends there. A terminating signal ends the
// program between two lines, and within a long read.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>

struct TextFile {
    int fd = -1;                           // the file's descriptor, when read from one
    const std::string* memory = nullptr;   // or the bytes of a file installed in memory
    std::size_t memory_taken = 0;
    char buffer[8192];                     // bytes read and not yet taken
    std::size_t buffered = 0;
    std::size_t taken = 0;
    bool at_end = false;                   // the source gave its end, or failed
    bool failed = false;                   // a read failed
    bool owned = true;
    bool whole = false;   // read whole and converted: lines come from text
    std::string text;
    std::size_t next = 0;  // where the next line starts in text
    std::size_t line_bytes = 0;  // of the physical line being read
    std::size_t total = 0;       // bytes read so far
    bool ended = false;          // a bound was passed without a handler
};

constexpr std::size_t TEXT_LINE_BOUND = 64 * 1024;
enum class TextLimit { LINE_TOO_LONG, OUT_OF_MEMORY };
void text_set_limit_handler(void (*handler)(TextLimit));

// Opens a file for reading, the path given as the program holds it;
// nullptr (errno telling why) when it cannot be opened.
TextFile* text_open(const char* path);
// Whether the file now at `path` is one this run has opened, unchanged
// since (the same file, size and times).
bool text_file_unchanged_since_read(const char* path);
// Counts the file now at `path` as opened by this run.
void text_file_count_as_read(const char* path);
// Tests and fuzzing: while a set of files is installed, text_open finds only
// the names in it (exactly as given) and reads them from memory; nullptr
// gives the disk back. The set must outlive every file opened from it.
void text_files_from_memory(const std::map<std::string, std::string>* files);
// A text made inside (Shift-JIS, as a file's text is once read) read as a
// file, line by line like any other.
TextFile* text_from_internal(std::string text);
// The standard input as a text file (never closed by text_close).
TextFile* text_stdin();
// Reads the next line into buf (at most cap - 1 bytes and a NUL), keeping a
// final "\n" when the line ended within the piece. Returns false at end of
// file. The line may hold NUL bytes read from the file; they end the text.
bool text_read_line(TextFile* file, char* buf, std::size_t cap);
// Reads the next line whole into `line`, without its "\n"; false at end of
// file. A NUL byte ends the line's text; the rest of the line up to its
// newline is dropped. (The reader's own bound on a line still holds.)
bool text_read_whole_line(TextFile* file, std::string& line);
// Reads the rest of the file as it is, unconverted, NUL bytes and all
// (within the heap's limit); false when reading failed or passed it.
bool text_read_raw(TextFile* file, std::string& bytes);
void text_close(TextFile* file);

// Closes its file however the reading ends (an error unwinds past it).
struct TextFileCloser {
    void operator()(TextFile* file) const { text_close(file); }
};
using TextFileHandle = std::unique_ptr<TextFile, TextFileCloser>;
// Whether standard input is a terminal.
bool stdin_is_terminal();
// Reopens standard input on the controlling terminal; false when that fails.
bool reopen_stdin_on_console();
