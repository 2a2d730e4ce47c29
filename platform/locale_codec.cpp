#include "platform/locale_codec.h"

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iconv.h>
#include <langinfo.h>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/codec_steps.h"
#include "platform/cp932_table.h"
#include "platform/state_reset.h"
#include "platform/unicode_width.h"

namespace {

// What an internal code stands for.
enum GlyphKind : uint8_t {
    GLYPH_NONE,     // no character: a byte CP932 does not define, or a free user code
    GLYPH_CHAR,     // a character (cp); ext holds its bytes outside, when the codeset has it
    GLYPH_INVALID,  // a user code standing for an invalid byte (ext)
};

struct Glyph {
    uint32_t cp = 0;
    GlyphKind kind = GLYPH_NONE;
    uint8_t len = 0;      // bytes in ext; 0 with GLYPH_CHAR: not in the codeset
    uint8_t narrow = 0;   // columns on a terminal drawing ambiguous ones narrow
    uint8_t wide = 0;     // columns on one drawing them wide
    char ext[8] = {};
};

constexpr unsigned USER_FIRST_LEAD = 0xF0;
constexpr unsigned USER_LAST_LEAD = 0xF9;
constexpr int TRAILS_PER_LEAD = 188;
constexpr int USER_CODES = (USER_LAST_LEAD - USER_FIRST_LEAD + 1) * TRAILS_PER_LEAD;
constexpr uint32_t USER_PUA_FIRST = 0xE000;  // CP932 maps 0xF040 here

bool lead_byte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool trail_byte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
bool user_lead(unsigned char b) { return b >= USER_FIRST_LEAD && b <= USER_LAST_LEAD; }

int trail_index(unsigned char t) { return t < 0x7F ? t - 0x40 : t - 0x41; }
unsigned char trail_of_index(int i) { return static_cast<unsigned char>(i < 63 ? 0x40 + i : 0x41 + i); }

int user_index(unsigned char lead, unsigned char trail) {
    return static_cast<int>(lead - USER_FIRST_LEAD) * TRAILS_PER_LEAD + trail_index(trail);
}

enum class Mode { NONE, UTF8, OTHER };

struct Codec {
    Mode mode = Mode::NONE;
    std::string codeset;
    bool wide_terminal = false;
    iconv_t ext_to_u = reinterpret_cast<iconv_t>(-1);  // OTHER only
    iconv_t u_to_ext = reinterpret_cast<iconv_t>(-1);
    Glyph singles[256];
    bool singles_built = false;
    std::unique_ptr<Glyph[]> blocks[256];  // per lead byte, indexed by trail byte
    // Code point to internal code (a CP932 code or a user code); 0: none.
    std::unordered_map<uint32_t, uint16_t> by_cp;
    uint16_t by_invalid[256] = {};  // invalid byte to its user code
    std::vector<bool> user_taken = std::vector<bool>(USER_CODES, false);
    int user_used = 0;
    int next_user = 0;
    int refused = 0;
    void (*area_full)() = nullptr;
    bool typing = false;  // converting typed keys: a refused one is only ignored
};

Codec codec;

void close_iconv(iconv_t& cd) {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    cd = reinterpret_cast<iconv_t>(-1);
}

void forget_tables() {
    codec.singles_built = false;
    for (auto& block : codec.blocks) block.reset();
    codec.by_cp.clear();
    std::memset(codec.by_invalid, 0, sizeof codec.by_invalid);
    codec.user_taken.assign(USER_CODES, false);
    codec.user_used = 0;
    codec.next_user = 0;
    codec.refused = 0;
}

// Converts one piece with iconv; returns the bytes made, or -1.
long iconv_one(iconv_t cd, const char* in, std::size_t n, char* out, std::size_t cap) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in);
    char* op = out;
    std::size_t il = n, ol = cap;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return -1;
    return op - out;
}

int utf8_encode(uint32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// One UTF-8 character at p: its length (cp set), 0 when the n bytes are the
// valid start of one that goes on, or -1 when p[0] begins no valid one.
int utf8_decode(const unsigned char* p, std::size_t n, uint32_t& cp) {
    unsigned char b = p[0];
    int len;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        len = 2, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, cp = b & 0x07;
    } else {
        return -1;
    }
    for (int i = 1; i < len; ++i) {
        // The bytes so far passed the checks below, so they can still
        // become a valid character.
        if (static_cast<std::size_t>(i) >= n) return 0;
        if ((p[i] & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (p[i] & 0x3F);
        // Overlong, surrogate and too-large forms fail at their second byte.
        if (i == 1) {
            if (len == 3 && b == 0xE0 && p[1] < 0xA0) return -1;
            if (len == 3 && b == 0xED && p[1] >= 0xA0) return -1;
            if (len == 4 && b == 0xF0 && p[1] < 0x90) return -1;
            if (len == 4 && b == 0xF4 && p[1] >= 0x90) return -1;
        }
    }
    return len;
}

// The external bytes of a code point; 0 when the codeset has no such
// character.
int encode_external(uint32_t cp, char* out) {
    if (codec.mode == Mode::UTF8) return utf8_encode(cp, out);
    char u[4];
    std::memcpy(u, &cp, 4);  // UTF-32LE on a little-endian machine; see open_iconv
    long n = iconv_one(codec.u_to_ext, u, 4, out, 8);
    return n < 0 ? 0 : static_cast<int>(n);
}

void set_widths(Glyph& g, int columns) {
    if (codec.mode != Mode::UTF8) {
        // Terminals of the older multi-byte codesets draw by their own
        // byte widths: a double-byte character takes two columns.
        g.narrow = g.wide = static_cast<uint8_t>(columns);
        return;
    }
    g.narrow = static_cast<uint8_t>(unicode_width(g.cp, 1));
    g.wide = static_cast<uint8_t>(unicode_width(g.cp, 2));
}

void make_char(Glyph& g, uint32_t cp, int columns) {
    g.cp = cp;
    g.kind = GLYPH_CHAR;
    g.len = static_cast<uint8_t>(encode_external(cp, g.ext));
    set_widths(g, columns);
}

void build_singles() {
    for (int b = 0; b < 256; ++b) codec.singles[b] = Glyph{};
    for (int b = 0; b < 0x80; ++b) {
        Glyph& g = codec.singles[b];
        g.cp = static_cast<uint32_t>(b);
        g.kind = GLYPH_CHAR;
        g.len = 1;
        g.ext[0] = static_cast<char>(b);
        g.narrow = g.wide = 1;
    }
    // Of the other bytes on their own only half-width katakana are characters.
    for (int b = 0xA1; b <= 0xDF; ++b) {
        uint32_t cp = cp932_single_to_unicode(static_cast<unsigned char>(b));
        if (cp != CP932_NO_CHAR) make_char(codec.singles[b], cp, 1);
    }
    codec.singles_built = true;
}

// The characters behind one lead byte, made at its first use.
Glyph* build_block(unsigned char lead) {
    auto block = std::make_unique<Glyph[]>(256);
    if (!user_lead(lead)) {
        for (int i = 0; i < TRAILS_PER_LEAD; ++i) {
            unsigned char trail = trail_of_index(i);
            uint32_t cp = cp932_double_to_unicode(lead, trail);
            if (cp != CP932_NO_CHAR) make_char(block[trail], cp, 2);  // else GLYPH_NONE
        }
    }
    codec.blocks[lead] = std::move(block);
    return codec.blocks[lead].get();
}

const Glyph& single_glyph(unsigned char b) {
    if (!codec.singles_built) build_singles();
    return codec.singles[b];
}

Glyph& double_glyph(unsigned char lead, unsigned char trail) {
    Glyph* block = codec.blocks[lead].get();
    if (!block) block = build_block(lead);
    return block[trail];
}

// A free user code meets the way out: it keeps the meaning CP932 gives it
// (a private-use character) for the rest of the run.
void claim_user_code(unsigned char lead, unsigned char trail) {
    int index = user_index(lead, trail);
    if (codec.user_taken[index]) return;
    codec.user_taken[index] = true;
    ++codec.user_used;
    Glyph& g = double_glyph(lead, trail);
    make_char(g, USER_PUA_FIRST + static_cast<uint32_t>(index), 2);
    codec.by_cp.emplace(g.cp, static_cast<uint16_t>(lead << 8 | trail));
}

// The next free user code, or 0 when the area is full. Codes are handed
// out from the top of the area down: a Shift-JIS file's own user-defined
// characters are mostly at its bottom.
uint16_t take_user_code(int preferred) {
    int index = -1;
    if (preferred >= 0 && !codec.user_taken[preferred]) {
        index = preferred;
    } else {
        while (codec.next_user < USER_CODES && codec.user_taken[USER_CODES - 1 - codec.next_user]) ++codec.next_user;
        if (codec.next_user < USER_CODES) index = USER_CODES - 1 - codec.next_user;
    }
    if (index < 0) {
        ++codec.refused;
        if (codec.area_full && !codec.typing) codec.area_full();
        return 0;
    }
    codec.user_taken[index] = true;
    ++codec.user_used;
    return static_cast<uint16_t>((USER_FIRST_LEAD + index / TRAILS_PER_LEAD) << 8 |
                                 trail_of_index(index % TRAILS_PER_LEAD));
}

// The internal code for a character that came as `bytes` outside; 0 when
// it is refused. Codes up to 0xFF are single bytes.
uint16_t code_for_char(uint32_t cp, const char* bytes, int len) {
    auto found = codec.by_cp.find(cp);
    if (found != codec.by_cp.end()) return found->second;
    uint16_t code = 0;
    unsigned char k[2];
    int n = unicode_to_cp932(cp, k);
    int preferred = -1;
    if (n == 1 && (k[0] < 0x80 || (k[0] >= 0xA1 && k[0] <= 0xDF))) {
        const Glyph& g = single_glyph(k[0]);
        if (g.cp == cp && g.len == len && std::memcmp(g.ext, bytes, len) == 0) code = k[0];
    } else if (n == 2 && lead_byte(k[0]) && trail_byte(k[1])) {
        if (user_lead(k[0])) {
            preferred = user_index(k[0], k[1]);
        } else {
            const Glyph& g = double_glyph(k[0], k[1]);
            // Only a code that turns back into the same bytes holds the character.
            if (g.kind == GLYPH_CHAR && g.cp == cp && g.len == len && std::memcmp(g.ext, bytes, len) == 0) {
                code = static_cast<uint16_t>(k[0] << 8 | k[1]);
            }
        }
    }
    if (code == 0) {
        code = take_user_code(preferred);
        if (code == 0) return 0;
        Glyph& g = double_glyph(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code));
        g.cp = cp;
        g.kind = GLYPH_CHAR;
        g.len = static_cast<uint8_t>(len);
        std::memcpy(g.ext, bytes, static_cast<std::size_t>(len));
        set_widths(g, 2);
    }
    codec.by_cp.emplace(cp, code);
    return code;
}

uint16_t code_for_invalid(unsigned char b) {
    if (codec.by_invalid[b]) return codec.by_invalid[b];
    uint16_t code = take_user_code(-1);
    if (code == 0) return 0;
    Glyph& g = double_glyph(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code));
    g.kind = GLYPH_INVALID;
    g.len = 1;
    g.ext[0] = static_cast<char>(b);
    g.narrow = g.wide = 0;
    codec.by_invalid[b] = code;
    return code;
}

// A Shift-JIS file's user-defined character: its own code, claimed, unless
// the run has given that code to another character already (an argument's,
// say); then another code, standing for the file's character. 0 when the
// area is full.
uint16_t claim_file_user_code(unsigned char lead, unsigned char trail) {
    int index = user_index(lead, trail);
    uint32_t cp = USER_PUA_FIRST + static_cast<uint32_t>(index);
    if (codec.user_taken[index]) {
        const Glyph& g = double_glyph(lead, trail);
        if (!(g.kind == GLYPH_CHAR && g.cp == cp)) {
            char ext[8];
            int len = encode_external(cp, ext);
            return len > 0 ? code_for_char(cp, ext, len) : 0;
        }
    }
    claim_user_code(lead, trail);
    return static_cast<uint16_t>(lead << 8 | trail);
}

void append_code(uint16_t code, std::string& out) {
    if (code == 0) return;
    if (code > 0xFF) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code);
}

// One external character at p: its length and code point, 0 when the bytes
// are the valid start of one that goes on, -1 when p[0] begins none.
int decode_external(const unsigned char* p, std::size_t n, uint32_t& cp) {
    if (codec.mode == Mode::UTF8) return utf8_decode(p, n, cp);
    if (p[0] < 0x80) {
        cp = p[0];
        return 1;
    }
    std::size_t most = n < 4 ? n : 4;
    for (std::size_t len = 1; len <= most; ++len) {
        iconv(codec.ext_to_u, nullptr, nullptr, nullptr, nullptr);
        char* ip = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
        std::size_t il = len;
        char u[8];
        char* op = u;
        std::size_t ol = sizeof u;
        std::size_t r = iconv(codec.ext_to_u, &ip, &il, &op, &ol);
        if (r != static_cast<std::size_t>(-1) && il == 0 && op - u == 4) {
            std::memcpy(&cp, u, 4);
            return static_cast<int>(len);
        }
        if (r == static_cast<std::size_t>(-1) && errno == EILSEQ) return -1;
    }
    return n < 4 ? 0 : -1;
}

// Screen text for something without a printable character: '?' for each
// column it takes in the form.
void put_placeholder(int columns, std::string& out) { out.append(static_cast<std::size_t>(columns), '?'); }

// Whether the screen shows a placeholder instead of the glyph.
bool shown_as_placeholder(const Glyph& g) {
    return g.kind != GLYPH_CHAR || g.len == 0 || (g.cp >= 0x80 && g.cp < 0xA0);  // not in the codeset, or a control
}

// The columns the terminal draws for a character taking raw_len in the form.
int drawn_columns(const Glyph& g, int raw_len) {
    if (shown_as_placeholder(g)) return raw_len;
    return codec.wide_terminal ? g.wide : g.narrow;
}

// Appends the external form of one character; on the screen, returns the
// blanks it is short of its columns in the form (the caller pads).
int put_glyph(const Glyph& g, const char* raw, int raw_len, CodecTarget target, std::string& out) {
    bool screen = target == CodecTarget::SCREEN;
    if (!screen) {
        if (g.kind == GLYPH_NONE) {
            out.append(raw, static_cast<std::size_t>(raw_len));
        } else if (g.kind == GLYPH_CHAR && g.len == 0) {
            // Not in the codeset: its Shift-JIS bytes, which read back as
            // invalid bytes and so come out the same again.
            out.append(raw, static_cast<std::size_t>(raw_len));
        } else {
            out.append(g.ext, g.len);
        }
        return 0;
    }
    if (shown_as_placeholder(g)) {
        put_placeholder(raw_len, out);
        return 0;
    }
    out.append(g.ext, g.len);
    int drawn = drawn_columns(g, raw_len);
    return drawn < raw_len ? raw_len - drawn : 0;
}

const Glyph& double_for_screen(unsigned char lead, unsigned char trail) {
    if (user_lead(lead) && !codec.user_taken[user_index(lead, trail)]) claim_user_code(lead, trail);
    return double_glyph(lead, trail);
}

int put_double(unsigned char lead, unsigned char trail, CodecTarget target, std::string& out) {
    char raw[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    return put_glyph(double_for_screen(lead, trail), raw, 2, target, out);
}

int put_single(unsigned char b, CodecTarget target, std::string& out) {
    char raw = static_cast<char>(b);
    return put_glyph(single_glyph(b), &raw, 1, target, out);
}

// Opens the conversions between the codeset and code points (UTF-8 needs
// none: it is done here).
bool open_external(const char* external) {
    // UTF-32LE carries code points between the conversions; the tables read
    // them as native integers.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "code points are read as UTF-32LE");
    if (!external) return true;
    codec.ext_to_u = iconv_open("UTF-32LE", external);
    codec.u_to_ext = iconv_open(external, "UTF-32LE");
    return codec.ext_to_u != reinterpret_cast<iconv_t>(-1) && codec.u_to_ext != reinterpret_cast<iconv_t>(-1);
}

// The codeset name with case, '-' and '_' dropped: "UTF-8", "utf8" → "UTF8".
std::string normal_codeset(const char* name) {
    std::string n;
    for (const char* p = name; *p; ++p) {
        char c = *p;
        if (c == '-' || c == '_') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
        n += c;
    }
    return n;
}

bool is_no_conversion(const std::string& n) {
    static const char* const names[] = {"",     "ANSIX3.41968", "ASCII",     "USASCII", "POSIX", "C",
                                        "SJIS", "SHIFTJIS",     "CP932",     "WINDOWS31J", "MSKANJI",
                                        "IBM943", "CSSHIFTJIS", "CSWINDOWS31J"};
    for (const char* name : names) {
        if (n == name) return true;
    }
    return false;
}

bool is_shift_jis_name(const std::string& n) {
    static const char* const names[] = {"SJIS", "SHIFTJIS", "CP932", "WINDOWS31J", "MSKANJI",
                                        "IBM943", "CSSHIFTJIS", "CSWINDOWS31J"};
    for (const char* name : names) {
        if (n == name) return true;
    }
    return false;
}

// The locale's codeset is Shift-JIS: texts pass unconverted, and programs
// of the locale read a double-byte character whole.
bool shift_jis_locale = false;

std::deque<std::string> converted_arguments;
std::vector<char*> converted_argv;

}  // namespace

void utf8_append(std::string& out, uint32_t cp) {
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(utf8_encode(cp, bytes)));
}

namespace codec_steps {

bool converting() { return codec.mode != Mode::NONE; }
bool converting_other_than_utf8() { return codec.mode == Mode::OTHER; }
int utf8_decode(const unsigned char* p, std::size_t n, uint32_t& cp) { return ::utf8_decode(p, n, cp); }
int encode_external(uint32_t cp, char* out) { return ::encode_external(cp, out); }
bool lead_byte(unsigned char b) { return ::lead_byte(b); }
bool trail_byte(unsigned char b) { return ::trail_byte(b); }
bool user_lead(unsigned char b) { return ::user_lead(b); }
int put_double(unsigned char lead, unsigned char trail, CodecTarget target, std::string& out) {
    return ::put_double(lead, trail, target, out);
}
int put_single(unsigned char b, CodecTarget target, std::string& out) { return ::put_single(b, target, out); }
int decode_external(const unsigned char* p, std::size_t n, uint32_t& cp) { return ::decode_external(p, n, cp); }
uint16_t code_for_invalid(unsigned char b) { return ::code_for_invalid(b); }
uint16_t code_for_char(uint32_t cp, const char* bytes, int len) { return ::code_for_char(cp, bytes, len); }
void append_code(uint16_t code, std::string& out) { ::append_code(code, out); }
void set_typing(bool typing) { codec.typing = typing; }
uint16_t claim_file_user_code(unsigned char lead, unsigned char trail) { return ::claim_file_user_code(lead, trail); }
bool is_locale_codeset(const std::string& name) { return normal_codeset(name.c_str()) == normal_codeset(codec.codeset.c_str()); }

}  // namespace codec_steps

std::string codeset_of_locale_name(const char* name) {
    if (!name) return "";
    const char* dot = std::strchr(name, '.');
    if (!dot) return "";
    const char* end = std::strchr(dot + 1, '@');
    return end ? std::string(dot + 1, end) : std::string(dot + 1);
}

bool codec_select(const char* codeset) {
    codec_reset();
    std::string n = normal_codeset(codeset ? codeset : "");
    if (is_no_conversion(n)) {
        shift_jis_locale = is_shift_jis_name(n);
        return true;
    }
    bool utf8 = n == "UTF8";
    if (!open_external(utf8 ? nullptr : (n == "EUCJP" ? "EUC-JP" : codeset))) {
        codec_reset();
        return false;
    }
    codec.mode = utf8 ? Mode::UTF8 : Mode::OTHER;
    codec.codeset = codeset;
    return true;
}

void codec_init_from_locale() {
    // The locale in force: LC_ALL, else LC_CTYPE, else LANG.
    const char* name = "";
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) {
            name = value;
            break;
        }
    }
    // A name with a codeset says it (whether the locale is installed or
    // not), and loading the locale would cost a tenth of a start-up: only a
    // name without one ("ja_JP", an alias) is looked up.
    std::string codeset = codeset_of_locale_name(name);
    if (codeset.empty() && *name && std::strcmp(name, "C") != 0 && std::strcmp(name, "POSIX") != 0 &&
        std::setlocale(LC_CTYPE, "")) {
        codeset = nl_langinfo(CODESET);
    }
    codec_select(codeset.c_str());
    const char* wide = std::getenv("ZARVELWIDE");
    codec_set_wide_terminal(wide && std::strcmp(wide, "1") == 0);
}

const std::string& codec_codeset() { return codec.codeset; }
bool codec_active() { return codec.mode != Mode::NONE; }
bool codec_locale_multibyte() { return codec_active() || shift_jis_locale; }

bool codec_raw_user_byte(char c) {
    unsigned char b = static_cast<unsigned char>(c);
    return (b == 0x80 || b >= 0xFD) && codec.mode == Mode::NONE;
}
void codec_set_wide_terminal(bool wide) { codec.wide_terminal = wide; }

void codec_reset() {
    close_iconv(codec.ext_to_u);
    close_iconv(codec.u_to_ext);
    codec.mode = Mode::NONE;
    shift_jis_locale = false;
    codec.codeset.clear();
    codec.wide_terminal = false;
    codec.area_full = nullptr;
    forget_tables();
}

static const StateReset state_reset{"locale codec", ResetStage::platform, codec_reset};

void codec_reset_user_codes() {
    for (unsigned lead = USER_FIRST_LEAD; lead <= USER_LAST_LEAD; ++lead) codec.blocks[lead].reset();
    std::erase_if(codec.by_cp, [](const auto& entry) { return user_lead(static_cast<unsigned char>(entry.second >> 8)); });
    std::memset(codec.by_invalid, 0, sizeof codec.by_invalid);
    codec.user_taken.assign(USER_CODES, false);
    codec.user_used = 0;
    codec.next_user = 0;
    codec.refused = 0;
}

int codec_user_codes_used() { return codec.user_used; }
int codec_refused_count() { return codec.refused; }
void codec_set_area_full_handler(void (*handler)()) { codec.area_full = handler; }

bool utf8_valid(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        uint32_t cp;
        int len = utf8_decode(p + i, n - i, cp);
        if (len <= 0) return false;
        i += static_cast<std::size_t>(len);
    }
    return true;
}

bool codec_valid_external(std::string_view bytes) {
    if (codec.mode == Mode::NONE) return true;
    if (codec.mode == Mode::UTF8) return utf8_valid(bytes);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        uint32_t cp;
        int len = decode_external(p + i, bytes.size() - i, cp);
        if (len <= 0) return false;
        i += static_cast<std::size_t>(len);
    }
    return true;
}

std::string codec_in(std::string_view external) {
    if (codec.mode == Mode::NONE) return std::string(external);
    std::string out;
    out.reserve(external.size());
    CodecDecoder decoder;
    decoder.put(external.data(), external.size(), out);
    decoder.finish(out);
    return out;
}

std::string codec_out(std::string_view internal, CodecTarget target) {
    if (codec.mode == Mode::NONE) return std::string(internal);
    std::string out;
    out.reserve(internal.size() + internal.size() / 2);
    CodecEncoder encoder(target);
    encoder.put(internal.data(), internal.size(), out);
    encoder.finish(out);
    return out;
}

std::string codec_file_name(const char* internal) {
    if (codec.mode == Mode::NONE) return internal;
    return codec_out(internal, CodecTarget::DATA);
}

char** codec_arguments(int argc, char** argv) {
    if (codec.mode == Mode::NONE || !argv) return argv;
    converted_arguments.clear();
    converted_argv.clear();
    for (int i = 0; i < argc; ++i) {
        converted_arguments.push_back(argv[i] ? codec_in(argv[i]) : std::string());
        converted_argv.push_back(argv[i] ? converted_arguments.back().data() : nullptr);
    }
    converted_argv.push_back(nullptr);
    return converted_argv.data();
}

int codec_screen_columns(const char* internal, std::size_t n) {
    if (codec.mode == Mode::NONE) return static_cast<int>(n);
    const auto* p = reinterpret_cast<const unsigned char*>(internal);
    int columns = 0;
    for (std::size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++columns;
            ++i;
        } else if (lead_byte(p[i]) && i + 1 < n && trail_byte(p[i + 1])) {
            columns += drawn_columns(double_for_screen(p[i], p[i + 1]), 2);
            i += 2;
        } else {
            columns += drawn_columns(single_glyph(p[i]), 1);
            ++i;
        }
    }
    return columns;
}
