// File-name completion of the word before the cursor: the names that begin
// with what is typed, the longest common beginning to insert, a '/' after
// a directory found alone, and the listing of several on the message row.
// Texts are Shift-JIS as the program holds them; names are converted from
// the system's encoding with the locale codec, so Japanese and UTF-8 names
// compare and insert as typed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CompletionCandidate {
    std::string name;  // the directory entry's name
    bool directory;
};

struct Completion {
    std::string typed_directory;  // the word up to its last '/', as typed ("~/" kept)
    std::string typed_name;       // the rest: what the names begin with
    std::vector<CompletionCandidate> candidates;  // in stepping (and listing) order
    std::string insert;           // what goes after the word: the common rest, '/' after a lone directory
};

// Where the word before the cursor begins: after the last blank (space or
// tab) before it, else at 0.
int completion_word_start(const char* text, int cursor);

// Completes `word`: relative to `current_directory`, absolute after '/', in
// `home` after "~/" (and "~" alone is home itself, completed with '/'). Names
// beginning with '.' only when the typed name does. Candidates are sorted by
// their names as the system spells them.
Completion complete_file_name(std::string_view word, const std::string& current_directory,
                              const std::string& home);

// The word as it reads with candidate i in place of the typed name.
std::string completion_candidate_word(const Completion& completion, int i);
// The candidate after i in the stepping order (the first after -1 or the
// last); -1 when there is none.
int completion_next(const Completion& completion, int i);

// A name or word as the message row shows it: a byte that is no character
// (a control byte, a lead byte without its second byte, a byte no
// character begins with) as '?', so that no name moves the cursor or
// starts a sequence on the terminal.
std::string completion_shown(std::string_view text);

// The candidates for the message row, in at most `width` columns: as many
// as fit, two blanks apart ('/' after a directory), then "… N more" for
// the rest; shown as completion_shown shows them.
std::string completion_listing(const Completion& completion, int width);
