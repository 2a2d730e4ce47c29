// The error record, raising errors, and the report written at exit.
//
// An error fills the record and ends the program by throwing ProgramExit;
// main catches it and runs the exit handlers, the last of which is
// report_error. Tests catch ProgramExit and read the record directly.
#pragma once

#include <cstdint>
#include <string>

#include "errors/error_numbers.h"
#include "platform/program_exit.h"

struct ErrorRecord {
    int16_t number = 0;        // error number; 0 means none
    char context[20] = "";     // context text, at most 19 bytes
    int16_t oom_site = 0;      // out-of-memory site; 0 means none
    char source[80] = "<command line>";  // file being read, at most 79 bytes
    int16_t line = 0;          // line being read in that file
    std::string message_file;  // path of the message file; empty: none
    bool to_stdout = false;    // setting E: the report goes to standard output
};

extern ErrorRecord error_record;

void reset_error_record();

// Stores the number (and an empty context) and ends with status 1.
[[noreturn]] void raise_error(ErrorNumber number);
// Stores the number and the context text made from a printf format with one
// value; the text is cut to 19 bytes without splitting a double-byte character.
[[noreturn]] void raise_error_ctx(ErrorNumber number, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// Stores the out-of-memory site and ends with status 2.
[[noreturn]] void raise_out_of_memory(OomSite site);
// Writes "zarvel error: can't open `%s': %s\n" (the name and the reason,
// an errno value or NOT_A_REGULAR_FILE) to standard error and ends with 1.
[[noreturn]] void fail_cannot_open(const char* name, int reason);
// Writes "zarvel error: can't write `%s': %s\n" and ends with 1.
[[noreturn]] void fail_cannot_write(const char* name, int reason);
// Writes "zarvel error: can't execute `%s': %s\n" and ends with 1.
[[noreturn]] void fail_cannot_execute(const char* name, int reason);
// The reason's text in the message language: the C library's in English,
// a short one of the program's own in Japanese.
std::string reason_text(int reason);
// Whether the message language (LC_ALL, LC_MESSAGES, LANG: the first set
// and non-empty) is Japanese.
bool messages_in_japanese();

// Sets the source name (cut to 79 bytes) read by the report.
void set_source_name(const char* name);

// Derives the message file path from the program's path: a path longer than
// 4 bytes ending in ".exe" (any case) gets ".hlp" in their place, any other
// path gets ".hlp" appended. The report looks for that file beside the
// program, then in ../share/zarvel/ of the program's directory; in each
// place it prefers the English file (".en.hlp") unless the message language
// (LC_ALL, LC_MESSAGES, LANG) starts with "ja".
void set_message_file(const std::string& program_path);

// The exit handler that writes the report (nothing when no error was stored).
void report_error();

// Texts the program shows while it runs, looked up in the message file by
// number like the errors (so they come in the message language).
enum MessageNumber : int16_t {
    MSG_PRESS_A_KEY = 301,      // "-- press a key for the form --"
    MSG_WINDOW_TOO_SMALL = 302, // "the form needs %s; the window is %s" (sizes as 80×14)
    MSG_COMPLETION_CUT = 303,   // "the completion does not fit in the field: %s" (the whole word)
};
// Message `number` of the message file, or `fallback` when there is no
// file or no such line.
std::string program_message(MessageNumber number, const char* fallback);
