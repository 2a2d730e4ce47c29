/*
 * Splits a typed word at its last slash, lists the directory the first part names, and keeps the
 * entries that begin with the second part. The resulting Completion carries both typed parts along
 * with the candidates, so the stepping and listing functions work from it alone and never read the
 * directory again. The text editor finds the word's start, completes it once, then steps an index
 * through the candidates with completion_next and completion_candidate_word. Nothing is kept here
 * between calls.
 */
#include "editing/file_completion.h"

#include <algorithm>
#include <cstring>

#include "platform/directory_listing.h"
#include "platform/locale_codec.h"
#include "text/sjis.h"

namespace {

const char* const SEPARATOR = "  ";
const char* const ELLIPSIS = "\x81\x63";  // …

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The directory to list for the typed directory part, as the program holds
// its path: "~/" stands for home, a relative part is under the current
// directory.
std::string directory_to_list(const std::string& typed, const std::string& current, const std::string& home) {
    // Only the '~' is dropped, its slash stays: with home "/home/u", "~/src/" becomes
    // "/home/u/src/".
    if (typed.rfind("~/", 0) == 0) return home + typed.substr(1);
    if (!typed.empty() && typed[0] == '/') return typed;
    if (typed.empty()) return current;
    return current + "/" + typed;
}

// The longest beginning every candidate shares, never ending inside a
// double-byte character.
std::size_t common_length(const std::vector<CompletionCandidate>& candidates) {
    if (candidates.empty()) return 0;
    const std::string& first = candidates.front().name;
    std::size_t n = first.size();
    for (const CompletionCandidate& c : candidates) {
        std::size_t i = 0;
        while (i < n && i < c.name.size() && c.name[i] == first[i]) ++i;
        n = i;
    }
    // Names may share a lead byte and differ in the second; the byte count then ends between the
    // two and is cut back to the whole character.
    return static_cast<std::size_t>(sjis_cut_length(first.c_str(), static_cast<int>(n)));
}

std::string as_typed(const CompletionCandidate& c) {
    std::string text = c.name;
    if (c.directory) text += '/';
    return text;
}

std::string shown(const CompletionCandidate& c) { return completion_shown(as_typed(c)); }

}  // namespace

int completion_word_start(const char* text, int cursor) {
    int start = 0;
    for (int i = 0; i < cursor && text[i] != '\0'; ++i) {
        if (is_blank(text[i])) start = i + 1;  // a blank is never a second byte
    }
    return start;
}

Completion complete_file_name(std::string_view word, const std::string& current_directory,
                              const std::string& home) {
    // Home itself: a directory, found alone.
    if (word == "~") return Completion{"", std::string(word), {{std::string(word), true}}, std::string(1, '/')};
    Completion result;
    // A byte search is enough: '/' is never the second byte of a Shift-JIS character.
    std::size_t slash = word.rfind('/');
    result.typed_directory = slash == std::string_view::npos ? "" : std::string(word.substr(0, slash + 1));
    result.typed_name = std::string(word.substr(result.typed_directory.size()));

    std::string directory = directory_to_list(result.typed_directory, current_directory, home);
    std::vector<DirectoryEntry> entries;
    // A directory that cannot be listed gives no candidates, but the typed parts are already
    // filled in.
    if (!list_directory(codec_file_name(directory.c_str()), entries)) return result;
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    bool hidden = !result.typed_name.empty() && result.typed_name[0] == '.';
    for (const DirectoryEntry& e : entries) {
        if (e.name[0] == '.' && !hidden) continue;
        std::string name = codec_in(e.name);
        // Compared after conversion, because the typed name is Shift-JIS while the entry is in the
        // system's encoding.
        if (name.compare(0, result.typed_name.size(), result.typed_name) != 0) continue;
        result.candidates.push_back({name, e.directory});
    }
    if (result.candidates.empty()) return result;
    std::size_t common = common_length(result.candidates);
    // For "re" with "reader.c" and "readme.txt" the common length is 4, so "ad" is inserted.
    result.insert = result.candidates.front().name.substr(result.typed_name.size(), common - result.typed_name.size());
    if (result.candidates.size() == 1 && result.candidates.front().directory) result.insert += '/';
    return result;
}

std::string completion_candidate_word(const Completion& completion, int i) {
    // An index outside the list, such as the -1 before any stepping, gives back the word as typed.
    if (i < 0 || i >= static_cast<int>(completion.candidates.size())) return completion.typed_directory + completion.typed_name;
    return completion.typed_directory + as_typed(completion.candidates[static_cast<std::size_t>(i)]);
}

int completion_next(const Completion& completion, int i) {
    int n = static_cast<int>(completion.candidates.size());
    if (n == 0) return -1;
    // With three candidates, -1 leads to 0, then 1, 2 and 0 again.
    return i < 0 || i + 1 >= n ? 0 : i + 1;
}

std::string completion_shown(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (is_lead(c) && i + 1 < text.size() && is_trail(text[i + 1])) {
            shown += c;
            shown += text[++i];
        } else {
            // One '?' replaces one byte, so the length is unchanged and the listing can take bytes
            // as columns.
            shown += is_print(c) && !is_lead(c) ? c : '?';
        }
    }
    return shown;
}

std::string completion_listing(const Completion& completion, int width) {
    const std::vector<CompletionCandidate>& all = completion.candidates;
    std::string listing;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i > 0) listing += SEPARATOR;
        listing += shown(all[i]);
    }
    if (static_cast<int>(listing.size()) <= width) return listing;
    // As many as leave room for the count of the rest.
    for (std::size_t k = all.size() - 1;; --k) {
        std::string text;
        for (std::size_t i = 0; i < k; ++i) {
            text.append(shown(all[i]));
            text.append(SEPARATOR);
        }
        text.append(ELLIPSIS);
        text.append(" ");
        text.append(std::to_string(all.size() - k));
        text.append(" more");
        if (static_cast<int>(text.size()) <= width || k == 0) {
            // At k = 0 even the count alone may be too wide, so it is cut at a whole character.
            text.resize(static_cast<std::size_t>(sjis_cut_length(text.c_str(), std::max(width, 0))));
            return text;
        }
    }
}
