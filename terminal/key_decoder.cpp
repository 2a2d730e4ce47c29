#include "terminal/key_decoder.h"

#include <algorithm>
#include <cstring>

#include "platform/system.h"

// Sequences recognised (ESC written as ^[; "m" is an optional modifier
// parameter 1 + shift(1) + alt(2) + ctrl(4), with the lock keys (64, 128)
// left out; a key with super, hyper or meta (8, 16, 32) is no key here):
//   ^[[A ^[[B ^[[C ^[[D  ^[OA ^[OB ^[OC ^[OD  ^[[1;mA ...   cursor keys
//   ^[[a-d (rxvt shift+cursor keys)  ^[Oa-d (rxvt ctrl+cursor keys)
//   ^[[H ^[[F ^[OH ^[OF ^[[1;mH ^[[1~ ^[[4~ ^[[7~ ^[[8~    Home, End
//   ^[[2~ Insert  ^[[3~ Delete  ^[[5~ Page Up  ^[[6~ Page Down
//   ^[OP-^[OS ^[[P-^[[S ^[[1;mP ^[[[A-^[[[E ^[[11~-^[[15~   F1-F5
//   ^[[17~-^[[21~                                           F6-F10
//   ^[[23~ ^[[24~ ^[[25~ ^[[26~ ^[[28~ ^[[29~ ^[[31~-^[[34~  shift+F1-F10
//     (with the keyboard protocol on, ^[[23~ and ^[[24~ are F11 and F12)
//   ^[[Z                                                    shift+Tab
//   ^[[n;m~, and the rxvt finals $ (shift) ^ (ctrl) @ (ctrl+shift) for ~
//   ^[[k;m:e;t u   the kitty keyboard protocol: key k (a code point, or
//     27 Esc, 13 Enter, 9 Tab, 127 Backspace, the keypad's 57399-57427),
//     modifiers m, event e (3, a release, is no key), text t (ignored)
//   ^[[27;m;k~     the same key report in xterm's modifyOtherKeys form
//   ^[ before any of these (the meta prefix) adds alt.
//   ^[[200~ ... ^[[201~                                     a paste
// ESC followed by another byte below 0x80 is that byte with alt. Any other
// sequence ("\e[" parameters, intermediates, a final byte), the terminal's
// replies among them ("\e[?..."), is dropped whole.

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr std::size_t HELD_MAX = 32;  // bytes of a sequence kept

// Terminals send DEL for their Backspace key; the keyboard the key maps
// were made for types Ctrl-H there.
constexpr unsigned char DEL_KEY = 0x7F;
constexpr int BACKSPACE_KEY = 0x08;
constexpr int TAB_KEY = 0x09;
constexpr int ENTER_KEY = 0x0D;

constexpr int NO_KEY = -1;

Decoded incomplete() { return {Decoded::INCOMPLETE, 0}; }
Decoded nothing() { return {Decoded::NOTHING, 0}; }
Decoded key_of(int key, int mods) {
    if (key == NO_KEY || mods < 0) return nothing();
    return {Decoded::KEY, key_code(key, mods)};
}

int function_key(int index) { return KEY_PC_F1 + index; }  // 0 for F1

// The modifiers of a parameter 1 + bits (absent or 0: none); -1 for a key
// the form cannot have (super, hyper, meta).
int modifiers_of(int parameter) {
    if (parameter <= 1) return 0;
    int bits = parameter - 1;
    if (bits & (8 | 16 | 32)) return -1;
    return bits & (MOD_SHIFT | MOD_ALT | MOD_CTRL);
}

// The key of a letter final (CSI or SS3); NO_KEY when none. Shift+Tab is
// Tab with shift.
int letter_key(unsigned char final, int& mods) {
    switch (final) {
    case 'A': return KEY_PC_UP;
    case 'B': return KEY_PC_DOWN;
    case 'C': return KEY_PC_RIGHT;
    case 'D': return KEY_PC_LEFT;
    case 'H': return KEY_PC_HOME;
    case 'F': return KEY_PC_END;
    case 'Z':
        mods |= MOD_SHIFT;
        return TAB_KEY;
    case 'P': case 'Q': case 'R': case 'S': return function_key(final - 'P');
    default: return NO_KEY;
    }
}

// The key of a ^[[n~ sequence; NO_KEY when none. The shifted function keys
// of older terminals come as keys with shift.
int tilde_key(int n, bool protocol, int& mods) {
    switch (n) {
    case 1: case 7: return KEY_PC_HOME;
    case 2: return KEY_PC_INSERT;
    case 3: return KEY_PC_DELETE;
    case 4: case 8: return KEY_PC_END;
    case 5: return KEY_PC_PAGE_UP;
    case 6: return KEY_PC_PAGE_DOWN;
    case 11: case 12: case 13: case 14: case 15: return function_key(n - 11);
    case 17: case 18: case 19: case 20: case 21: return function_key(n - 12);
    default: break;
    }
    if (protocol && (n == 23 || n == 24)) return function_key(n - 13);
    int index = -1;
    if (n >= 23 && n <= 26) index = n - 23;
    if (n == 28 || n == 29) index = n - 24;
    if (n >= 31 && n <= 34) index = n - 25;
    if (index < 0) return NO_KEY;
    mods |= MOD_SHIFT;
    return function_key(index);
}

// The keypad's keys of the keyboard protocol (its private code points).
constexpr int KP_FIRST = 57399;  // KP_0
constexpr int KP_LAST = 57427;   // KP_BEGIN

int keypad_key(int code) {
    static const char TEXT[] = "0123456789./*-+";  // 57399-57413
    if (code < KP_FIRST + static_cast<int>(sizeof TEXT) - 1)
        return static_cast<unsigned char>(TEXT[code - KP_FIRST]);
    switch (code) {
    case 57414: return ENTER_KEY;
    case 57415: return '=';
    case 57416: return ',';
    case 57417: return KEY_PC_LEFT;
    case 57418: return KEY_PC_RIGHT;
    case 57419: return KEY_PC_UP;
    case 57420: return KEY_PC_DOWN;
    case 57421: return KEY_PC_PAGE_UP;
    case 57422: return KEY_PC_PAGE_DOWN;
    case 57423: return KEY_PC_HOME;
    case 57424: return KEY_PC_END;
    case 57425: return KEY_PC_INSERT;
    case 57426: return KEY_PC_DELETE;
    default: return NO_KEY;  // KP_BEGIN
    }
}

// A key report of the protocol: the key of code point `code` with `mods`.
// Ctrl with a letter or one of @[\]^_ is its control byte, as a terminal
// sends it without the protocol, so that the control keys keep their
// meanings; shift with a letter is the capital. Code points above ASCII
// (other than the keypad's) are text, and no key with ctrl or alt.
int reported_key(int code, int& mods) {
    int key = NO_KEY;
    if (code == 27) {
        key = ESC;
    } else if (code == 13) {
        key = ENTER_KEY;
    } else if (code == 9) {
        key = TAB_KEY;
    } else if (code == 127 || code == 8) {
        key = BACKSPACE_KEY;
    } else if (code >= KP_FIRST && code <= KP_LAST) {
        key = keypad_key(code);
    } else if (code >= 0x20 && code < 0x7F) {
        key = code;
        if ((mods & MOD_CTRL) && ((code >= '@' && code <= '_') || (code >= 'a' && code <= 'z'))) {
            key = code & 0x1F;
            mods &= ~(MOD_CTRL | MOD_SHIFT);
        } else if ((mods & MOD_CTRL) && code == ' ') {
            key = 0;
            mods &= ~(MOD_CTRL | MOD_SHIFT);
        } else if ((mods & MOD_SHIFT) && code >= 'a' && code <= 'z') {
            key = code - 'a' + 'A';
            mods &= ~MOD_SHIFT;
        }
    } else if (code >= 0 && code < 0x20) {
        key = code;
    }
    return key;
}

Decoded reported(int code, int mods) {
    if (mods < 0) return nothing();
    int key = reported_key(code, mods);
    return key_of(key, mods);
}

bool is_param(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// The parameters of a sequence: up to three fields split by ";", each of up
// to three numbers split by ":" (-1 where a number is left out).
struct Params {
    static constexpr int FIELDS = 3;
    static constexpr int SUBS = 3;
    int value[FIELDS][SUBS];
    int fields = 0;

    int at(int field, int sub = 0) const { return field < fields ? value[field][sub] : -1; }
    // Whether field i holds one number only.
    bool plain(int field) const { return value[field][1] < 0 && value[field][2] < 0; }
};

// False when the parameters are not of that form (private markers, more
// fields or numbers, more than seven digits).
bool parse_params(const char* p, std::size_t size, Params& params) {
    for (auto& field : params.value)
        for (int& v : field) v = -1;
    params.fields = 0;
    if (size == 0) return true;
    std::size_t i = 0;
    int field = 0;
    int sub = 0;
    for (;;) {
        int value = -1;
        int digits = 0;
        while (i < size && p[i] >= '0' && p[i] <= '9') {
            if (++digits > 7) return false;
            value = (value < 0 ? 0 : value * 10) + (p[i] - '0');
            ++i;
        }
        params.value[field][sub] = value;
        params.fields = field + 1;
        if (i == size) return true;
        if (p[i] == ';') {
            if (++field == Params::FIELDS) return false;
            sub = 0;
        } else if (p[i] == ':') {
            if (++sub == Params::SUBS) return false;
        } else {
            return false;
        }
        ++i;
    }
}

Decoded decode_csi(const std::string& seq, std::size_t start, int meta, bool protocol) {
    std::size_t j = start;
    if (j == seq.size()) return incomplete();
    if (seq[j] == '[') {  // Linux console F1-F5: ^[[[A-^[[[E
        if (j + 1 == seq.size()) return incomplete();
        unsigned char c = static_cast<unsigned char>(seq[j + 1]);
        if (j + 2 != seq.size() || c < 'A' || c > 'E') return nothing();
        return key_of(function_key(c - 'A'), meta);
    }
    while (j < seq.size() && is_param(static_cast<unsigned char>(seq[j]))) ++j;
    std::size_t params_end = j;
    bool marked = params_end > start && std::strchr("<=>?", seq[start]) != nullptr;
    unsigned char final;
    if (!marked && j < seq.size() && seq[j] == '$') {
        final = '$';  // rxvt's shifted editing keys end where others have an intermediate
    } else {
        while (j < seq.size() && is_intermediate(static_cast<unsigned char>(seq[j]))) ++j;
        if (j == seq.size()) return incomplete();
        final = static_cast<unsigned char>(seq[j]);
        if (!is_final(final) || j + 1 != seq.size()) return nothing();
        // A private marker (the terminal's replies) or intermediates: no key.
        if (marked || j != params_end) return nothing();
    }
    if (j + 1 != seq.size()) return nothing();
    bool rxvt = final == '$' || final == '^' || final == '@';
    Params params;
    if (!parse_params(seq.data() + start, params_end - start, params)) return nothing();
    if (params.fields > 0 && params.value[0][1] >= 0 && final != 'u') return nothing();
    int mods = modifiers_of(params.at(1));
    if (mods >= 0) mods |= meta;
    if (final == 'u') {
        if (params.at(1, 1) == 3) return nothing();  // a release
        if (params.at(0) < 0) return nothing();
        return reported(params.at(0), mods);
    }
    if (params.fields > 2 && !(final == '~' && params.at(0) == 27)) return nothing();
    if (final == '~' || rxvt) {
        if (params.at(0) < 0) return nothing();
        if (params.at(0) == 200 || params.at(0) == 201) {
            if (params.fields != 1 || final != '~' || meta) return nothing();
            return {params.at(0) == 200 ? Decoded::PASTE_BEGIN : Decoded::PASTE_END, 0};
        }
        if (params.at(0) == 27 && params.fields == 3) return reported(params.at(2), mods);
        if (mods >= 0 && (final == '$' || final == '@')) mods |= MOD_SHIFT;
        if (mods >= 0 && (final == '^' || final == '@')) mods |= MOD_CTRL;
        int key = tilde_key(params.at(0), protocol, mods);
        return key_of(key, mods);
    }
    if (final >= 'a' && final <= 'd') {
        if (params.fields != 0) return nothing();
        int none = 0;
        return key_of(letter_key(static_cast<unsigned char>(final - 'a' + 'A'), none), MOD_SHIFT | meta);
    }
    int key = letter_key(final, mods);
    return key_of(key, mods);
}

Decoded decode_ss3(const std::string& seq, std::size_t start, int meta) {
    std::size_t j = start;
    int modifier = 0;
    while (j < seq.size() && seq[j] >= '0' && seq[j] <= '9') {
        if (j - start < 2) modifier = modifier * 10 + (seq[j] - '0');
        ++j;
    }
    if (j == seq.size()) return incomplete();
    unsigned char final = static_cast<unsigned char>(seq[j]);
    if (j + 1 != seq.size() || j - start > 2) return nothing();
    if (final >= 'a' && final <= 'd') {
        int none = 0;
        return key_of(letter_key(static_cast<unsigned char>(final - 'a' + 'A'), none), MOD_CTRL | meta);
    }
    int mods = modifiers_of(modifier);
    if (mods >= 0) mods |= meta;
    int key = letter_key(final, mods);
    return key_of(key, mods);
}

}  // namespace

int reported_key_code(int code, int mods) {
    int key = reported_key(code, mods);
    return key == NO_KEY ? -1 : key_code(key, mods);
}

Decoded decode_sequence(const std::string& seq, bool protocol) {
    std::size_t i = 0;
    int meta = 0;
    if (seq.size() >= 2 && static_cast<unsigned char>(seq[0]) == ESC &&
        static_cast<unsigned char>(seq[1]) == ESC) {
        i = 1;  // meta prefix
        meta = MOD_ALT;
    }
    if (seq.size() <= i || static_cast<unsigned char>(seq[i]) != ESC) return nothing();
    if (seq.size() == i + 1) return incomplete();
    if (seq[i + 1] == '[') return decode_csi(seq, i + 2, meta, protocol);
    if (seq[i + 1] == 'O') return decode_ss3(seq, i + 2, meta);
    return nothing();
}

bool KeyDecoder::reply_pending() const { return held_.size() >= 3 && held_.compare(0, 3, "\x1b[?") == 0; }

namespace {

void append(KeyQueue& out, const std::string& bytes) {
    for (char c : bytes) out.push_back(static_cast<unsigned char>(c));
}

}  // namespace

void KeyDecoder::feed(unsigned char byte, KeyQueue& out) {
    if (pasting_) {
        feed_paste(byte, out);
        return;
    }
    if (held_.empty()) {
        if (byte == ESC)
            held_.push_back(static_cast<char>(byte));
        else if (byte == DEL_KEY)
            out.push_back(BACKSPACE_KEY);  // the Backspace key of a terminal
        else
            out.push_back(byte);
        return;
    }
    if (held_.size() == 1) {  // ESC
        if (byte == '[' || byte == 'O' || byte == ESC) {
            held_.push_back(static_cast<char>(byte));
        } else if (byte >= 0x80) {
            // Not a meta key: the ESC stands alone and the byte is typed.
            held_.clear();
            out.push_back(ESC);
            out.push_back(byte);
        } else {
            held_.clear();  // a meta key: the byte with alt
            out.push_back(key_code(byte == DEL_KEY ? BACKSPACE_KEY : byte, MOD_ALT));
        }
        return;
    }
    if (held_.size() == 2 && static_cast<unsigned char>(held_[1]) == ESC) {  // ESC ESC
        if (byte == '[' || byte == 'O') {
            held_.push_back(static_cast<char>(byte));
            return;
        }
        // The first ESC stands alone; the second starts afresh.
        out.push_back(ESC);
        held_.resize(1);
        feed(byte, out);
        return;
    }
    if (byte < 0x20 || byte > 0x7E) {
        // A sequence cut short by a byte that cannot belong to it: the part
        // held is dropped and the byte starts afresh.
        held_.clear();
        feed(byte, out);
        return;
    }
    // An overlong sequence keeps only its start: it can no longer match, and
    // it is still dropped whole when its final byte comes.
    if (held_.size() >= HELD_MAX && (is_param(byte) || is_intermediate(byte))) return;
    held_.push_back(static_cast<char>(byte));
    Decoded d = decode_sequence(held_, protocol_);
    if (d.kind == Decoded::INCOMPLETE) return;
    held_.clear();
    if (d.kind == Decoded::PASTE_BEGIN) {
        pasting_ = true;
    } else if (d.kind == Decoded::KEY) {
        out.push_back(d.key);
    }
}

void KeyDecoder::timeout(KeyQueue& out) {
    if (pasting_) return;  // a paste ends at its end bracket only
    // Only ESCs held alone are keys; a sequence begun is dropped.
    bool lone = true;
    for (char c : held_)
        if (static_cast<unsigned char>(c) != ESC) lone = false;
    if (lone) append(out, held_);
    held_.clear();
}

void KeyDecoder::end_of_input(KeyQueue& out) {
    if (!pasting_) {
        timeout(out);
        return;
    }
    for (char c : paste_held_) paste_byte(static_cast<unsigned char>(c));
    end_paste(out);
}

void KeyDecoder::reset() {
    held_.clear();
    pasting_ = false;
    after_cr_ = false;
    break_last_ = false;
    paste_.clear();
    paste_held_.clear();
}

namespace {

constexpr char PASTE_END[] = "\x1b[201~";
constexpr std::size_t PASTE_END_LENGTH = sizeof PASTE_END - 1;

}  // namespace

// Inside a paste every byte is text, except the end bracket. Bytes that
// begin it are held; when they turn out not to be the bracket they are
// text after all (the ESC dropped as a control byte).
void KeyDecoder::feed_paste(unsigned char byte, KeyQueue& out) {
    if (byte == static_cast<unsigned char>(PASTE_END[paste_held_.size()])) {
        paste_held_.push_back(static_cast<char>(byte));
        if (paste_held_.size() == PASTE_END_LENGTH) end_paste(out);
        return;
    }
    if (!paste_held_.empty()) {
        std::string held;
        held.swap(paste_held_);
        for (char c : held) paste_byte(static_cast<unsigned char>(c));
        feed_paste(byte, out);  // it may begin the bracket afresh
        return;
    }
    paste_byte(byte);
}

// One byte of pasted text: a line break (CR, LF or CR LF) and a tab are a
// blank, any other control byte is dropped. Past PASTE_MAX bytes are dropped.
void KeyDecoder::paste_byte(unsigned char byte) {
    bool lf_after_cr = byte == '\n' && after_cr_;
    after_cr_ = byte == '\r';
    if (lf_after_cr) return;
    bool line_break = byte == '\r' || byte == '\n';
    if (line_break || byte == '\t') {
        byte = ' ';
    } else if (byte < 0x20 || byte == DEL_KEY) {
        return;
    }
    if (paste_.size() >= PASTE_MAX) return;
    paste_.push_back(static_cast<char>(byte));
    break_last_ = line_break;
}

// Delivers the paste (nothing when it holds no text) and leaves it. The
// line break that ends a copied line ends the text: it is no blank of the
// value.
void KeyDecoder::end_paste(KeyQueue& out) {
    if (break_last_) paste_.pop_back();
    if (!paste_.empty()) {
        out.push_back(KEY_PASTE_BEGIN);
        append(out, paste_);
        out.push_back(KEY_PASTE_END);
    }
    reset();
}

int parse_escape_delay(const char* text) {
    if (!text || !*text) return ESCAPE_DELAY_MS;
    int ms = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return ESCAPE_DELAY_MS;
        ms = std::min(ms * 10 + (*p - '0'), ESCAPE_DELAY_MAX_MS);
    }
    return ms;
}

int escape_delay_ms() {
    static const int ms = parse_escape_delay(env_get("ESCDELAY"));
    return ms;
}
