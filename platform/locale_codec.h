// The locale's encoding at the edges of the program. Inside, every text is
// Shift-JIS (code page 932) bytes; the locale (setlocale, nl_langinfo)
// decides what the bytes outside are:
//   - the C/POSIX locale, or a Shift-JIS codeset: no conversion, every byte
//     passes as it is;
//   - any other codeset (UTF-8 first): conversion between CP932 and the
//     codeset at every place where bytes enter or leave. CP932 is converted
//     by tables compiled in (platform/cp932_table.h), UTF-8 here, any other
//     codeset by iconv.
// A character that CP932 cannot hold, and a byte that is not valid in the
// locale's encoding, gets a code of CP932's user-defined area (lead bytes
// 0xF0-0xF9) for the run, one code each, which turns back into exactly its
// original bytes on the way out. When the area is full, further such
// characters are refused (dropped) and the area-full handler runs.
//
// On the screen a double-byte character takes two columns, as in the form.
// In a UTF-8 locale a character the terminal draws one column wide (East
// Asian ambiguous ones like box drawing and Greek, or a narrow one given a
// user-defined code like é) is short of a column: the blanks that make up
// for it come at the end of its run of text (see CodecEncoder), so a run
// still takes its columns of the form; ZARVELWIDE=1 says the terminal draws
// ambiguous characters two columns wide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Chooses the conversion for the locale in force (LC_ALL, else LC_CTYPE,
// else LANG): the codeset its name holds after the dot ("en_US.UTF-8",
// installed or not), or for a name without one the codeset of the locale
// (setlocale, nl_langinfo). Also reads ZARVELWIDE.
void codec_init_from_locale();
// Chooses the conversion for a codeset name. "", a C/ASCII name or a
// Shift-JIS name: none. Returns false (and chooses none) when iconv cannot
// convert the codeset.
bool codec_select(const char* codeset);
// The codeset part of a locale name: "ja_JP.eucJP@euro" gives "eucJP";
// "" when the name holds none.
std::string codeset_of_locale_name(const char* name);
// The codeset used, as named ("" when nothing is converted).
const std::string& codec_codeset();
bool codec_active();
// Whether the locale's programs read a double-byte character whole: a
// conversion is active, or the locale is Shift-JIS itself; false in the C
// locale, where every byte is a character of its own.
bool codec_locale_multibyte();
// Whether the terminal draws ambiguous-width characters two columns wide.
void codec_set_wide_terminal(bool wide);
// No conversion and every user-defined code forgotten.
void codec_reset();
// Forgets the user-defined codes handed out (the conversion stays).
void codec_reset_user_codes();
// How many user-defined codes are handed out; how many characters were
// refused because the area was full.
int codec_user_codes_used();
int codec_refused_count();
// Runs (once per refusal) when a character that is not typed is refused
// for a full area.
void codec_set_area_full_handler(void (*handler)());

// Without conversion (the C/POSIX locale, a Shift-JIS one) the bytes that
// begin no Shift-JIS character, 0x80 and 0xFD-0xFF, are the user's: typed
// or read back from a history they are kept as single bytes, and go out as
// they came. Where the locale is converted such a byte arrives as a code of
// its own instead, so this is false.
bool codec_raw_user_byte(char c);

// Whether bytes are valid UTF-8 (no overlong forms, surrogates or code
// points above U+10FFFF).
bool utf8_valid(std::string_view bytes);
// Appends code point cp (at most U+10FFFF) as UTF-8.
void utf8_append(std::string& out, uint32_t cp);
// Whether bytes are valid in the locale's encoding (always true when
// nothing is converted).
bool codec_valid_external(std::string_view bytes);

// Where converted text goes. Data (standard output, files, commands, file
// names) gets every code back as the exact bytes it came from, and a
// CP932 byte that is no character, or a character the codeset lacks, as
// it is. The screen gets the width rule
// above, and '?' for anything that is no printable character, one per
// column it takes in the form.
enum class CodecTarget { DATA, SCREEN };

// Whole texts. Without conversion each returns its argument unchanged.
std::string codec_in(std::string_view external);
std::string codec_out(std::string_view internal, CodecTarget target = CodecTarget::DATA);
// A file's text: read in the locale's encoding when it is valid there or
// its first line is the encoding mark naming that encoding; else, in a
// locale of another codeset than UTF-8, as UTF-8 when it is valid UTF-8;
// else in the locale's encoding when most of its lines are valid there;
// else taken as Shift-JIS unchanged (its user-defined codes then keep their
// own meaning for the run).
std::string codec_in_file(std::string_view bytes);
// The first line that a file holding `internal` needs, so that the next
// run reads it back byte for byte: "# coding: " and the codeset when the
// text's bytes outside are not valid in the locale's encoding (an invalid
// byte it was given), else "".
std::string codec_encoding_mark(std::string_view internal);
// The bytes a file name given inside stands for outside.
std::string codec_file_name(const char* internal);
// The program's arguments, converted in; argv itself without conversion.
// The converted copies live until the program ends.
char** codec_arguments(int argc, char** argv);

// The columns the terminal draws the first n bytes of an internal text in
// on the screen (their columns in the form less the blanks the screen
// leaves for the end of the run): where the cursor goes after them.
int codec_screen_columns(const char* internal, std::size_t n);

// Converting a stream of internal bytes piece by piece: a lead byte at the
// end of a piece waits for the next piece, so a double-byte character split
// between two writes is converted whole. Escape sequences, being ASCII,
// pass through untouched. On the screen each piece is a run of text: the
// blanks of the characters drawn narrower than their columns in the form go
// at its end, or before a control byte in it (the ESC of a sequence).
class CodecEncoder {
public:
    explicit CodecEncoder(CodecTarget target = CodecTarget::DATA) : target_(target) {}
    // Off: the caller lays out the blanks of narrow characters itself (the
    // screen's cells), so a run is never padded here.
    void set_padding(bool on) { padding_ = on; }
    // Appends the external form of the bytes to out.
    void put(const char* bytes, std::size_t n, std::string& out);
    // Writes a lead byte still waiting as a byte of its own.
    void finish(std::string& out);
    bool waiting() const { return lead_ >= 0; }

private:
    void pad(std::string& out);  // the blanks the run is short of
    CodecTarget target_;
    int lead_ = -1;
    int pad_ = 0;
    bool padding_ = true;
};

// Converting a stream of external bytes piece by piece: an unfinished
// multi-byte character at the end of a piece waits for the next piece.
class CodecDecoder {
public:
    void put(const char* bytes, std::size_t n, std::string& out);
    // The bytes of a character left unfinished become codes of invalid bytes.
    void finish(std::string& out);
    bool waiting() const { return held_ > 0; }

private:
    void convert(const char* bytes, std::size_t n, bool last, std::string& out);
    char hold_[8] = {};
    std::size_t held_ = 0;
};

// Keys typed on the terminal: the bytes of a multi-byte character come
// together and become its CP932 bytes, lead byte then second byte, as if
// typed on a Shift-JIS keyboard; half-width katakana become their single
// bytes. A character refused for a full area is ignored.
class KeyAssembler {
public:
    // Takes one byte read from the terminal and appends the key bytes it
    // completes (none while a character is unfinished).
    void feed(char byte, std::string& keys);
    // No more bytes come for now: an unfinished character's bytes become
    // codes of invalid bytes.
    void flush(std::string& keys);
    bool waiting() const { return decoder_.waiting(); }

private:
    CodecDecoder decoder_;
};
