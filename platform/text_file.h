// Reading text files (scripts, string files, the message file) line by line.
// A line ends at LF and a CR right before the LF is dropped; a longer line
// than the buffer holds is read in pieces, each piece a line of its own.
#pragma once

#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

struct TextFile {
    std::FILE* file = nullptr;
    bool owned = true;
};

// Opens a file for reading; nullptr when it cannot be opened.
TextFile* text_open(const char* path);
// Tests and fuzzing: while a set of files is installed, text_open finds only
// the names in it (exactly as given) and reads them from memory; nullptr
// gives the disk back. The set must outlive every file opened from it.
void text_files_from_memory(const std::map<std::string, std::string>* files);
// The standard input as a text file (never closed by text_close).
TextFile* text_stdin();
// Reads the next line into buf (at most cap - 1 bytes and a NUL), keeping a
// final "\n" when the line ended within the piece. Returns false at end of
// file. The line may hold NUL bytes read from the file; they end the text.
bool text_read_line(TextFile* file, char* buf, std::size_t cap);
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
