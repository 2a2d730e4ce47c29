// The error record, raising errors, and the report written at exit.
//
// An error fills the record and ends the program by throwing ProgramExit;
// main catches it and runs the exit handlers, the last of which is
// report_error. Tests catch ProgramExit and read the record directly.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "errors/error_contexts.h"
#include "errors/error_numbers.h"
#include "platform/program_exit.h"
#include "platform/streams.h"

struct ErrorRecord {
    int16_t number = 0;        // error number; 0 means none
    char context[20] = "";     // context text, at most 19 bytes
    char context_en[20] = "";  // its English form, for a context with words; else empty
    int16_t oom_site = 0;      // out-of-memory site; 0 means none
    char source[80] = "<command line>";  // file being read, at most 79 bytes
    int16_t line = 0;          // line being read in that file
    std::string message_file;  // path of the message file; empty: none
    bool to_stdout = false;    // setting E: the report goes to standard output
    // The definition an error found after reading is about (linking); the
    // English report names it rather than the end of the script.
    const char* about_source = nullptr;
    int16_t about_line = 0;
    // A line that follows the report, for what no context holds (the
    // option a value came with, a selection's choices); Shift-JIS.
    std::string detail;
};

extern ErrorRecord error_record;

void reset_error_record();

// Stores the number (and an empty context) and ends with status 1.
[[noreturn]] void raise_error(ErrorNumber number);
// Stores the number and the context text made from a printf format with one
// value; the text is cut to 19 bytes without splitting a double-byte character.
[[noreturn]] void raise_error_ctx(ErrorNumber number, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The same for a context with words: both languages are kept, and the
// report shows the one of the message file it found.
[[noreturn]] void raise_error_ctx(ErrorNumber number, const ContextWords& words, int value);
// Names the file and line the next error is about, when that is not the
// place being read (an error of linking, about one definition).
void set_error_place(const char* source, int line);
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
// The same for a script searched in several directories: in a language
// other than Japanese a line "searched: " follows with the directories
// tried (`searched`, when not empty).
[[noreturn]] void fail_cannot_open_searched(const char* name, int reason, const char* searched);
// The same followed by a line "zarvel: " and `next_line` (Shift-JIS).
[[noreturn]] void fail_cannot_open_then(const char* name, int reason, const std::string& next_line);
// Flushes what was written to the stream; when any of it could not be
// written (a full disk, a closed descriptor), ends as fail_cannot_write.
void flush_or_fail(OutStream& stream, const char* name);

// Sets the source name (cut to 79 bytes) read by the report.
void set_source_name(const char* name);
// The source name now set, in storage that lives until the program ends,
// for records that remember where they were read.
const char* kept_source_name();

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
    MSG_LINE_TOO_LONG = 304,    // "command line %s is too long: %s bytes" (run mode, over the system's limit)
    MSG_LINE_OUT_OF_MEMORY = 305,  // "command line %s does not fit in memory: %s bytes"
    MSG_PASTE_CUT = 306,        // "the paste does not fit in the field; bytes left out: %s"
    MSG_HISTORY_UNREAD = 310,   // "history %s line %s not read: %s; the file is kept as %s"
    MSG_HISTORY_NOT_SAVED = 311,  // "the history is not saved: %s is unset or empty"
    MSG_FIELD_SAYS = 320,       // "field %s: %s" (the field's name or number, why its value fails)
    MSG_CHECK_REQUIRED = 321,   // "a value is needed"
    MSG_CHECK_MATCH = 322,      // "the value does not have the form %s" (the pattern)
    MSG_CHECK_LENGTH = 323,     // "%s to %s characters are needed"
    MSG_CHECK_RANGE = 324,      // "a number from %s to %s is needed"
    MSG_CHECK_ONEOF = 325,      // "one of %s is needed"
    MSG_CHECK_NOT_STARTED = 326,  // "the check program %s cannot be started"
    MSG_CHECK_HUNG = 327,       // "the check program %s gave no answer within %s seconds"
    MSG_CHECK_SILENT = 328,     // "the check program %s refused the value without a message (%s)"
    MSG_TERM_CANNOT_SHOW = 329, // "the terminal (TERM=%s) cannot show a form; --batch fills it in without one"
    MSG_NO_TERMINAL = 330,      // "no terminal to show the form on; --batch fills it in without one"
    MSG_CHOICES_ARE = 331,      // "%s: the choices are %s"
    MSG_TIMED_OUT = 332,        // "no key for %s seconds: the form is left"
    MSG_QUOTE_NOT_CLOSED = 341,    // "command line %s: a quote is not closed in %s" (the reference, >@5)
    MSG_PROMPT_LINE_OPEN = 342,    // "the line ends inside a quote or a substitution"
};
// Message `number` of the message file, or `fallback` when there is no
// file or no such line.
std::string program_message(MessageNumber number, const char* fallback);
// The same with each "%s" of the message, in turn, replaced by one of
// `values` (the message file's text is no format).
std::string program_message(MessageNumber number, const char* fallback, std::initializer_list<std::string> values);
// What the report says of an error stored in `record`, after the place:
// its message in the message language and its context.
std::string error_text(const ErrorRecord& record);
