#include "terminal/key_decoder.h"

#include <algorithm>
#include <cstring>

#include "terminal/key_service.h"
#include "terminal/keyboard.h"
#include "platform/system.h"

// Sequences recognised (ESC written as ^[; "m" is an optional modifier
// parameter 1 + shift(1) + alt(2) + ctrl(4); shift selects shift+Home and
// shift+F1-F10, other modifiers are ignored):
//   ^[[A ^[[B ^[[C ^[[D  ^[OA ^[OB ^[OC ^[OD  ^[[1;mA ...   cursor keys
//   ^[[a-d ^[Oa-d (rxvt shift/ctrl cursor keys)
//   ^[[H ^[[F ^[OH ^[OF ^[[1;mH ^[[1~ ^[[4~ ^[[7~ ^[[8~    Home, End
//   ^[[2~ Insert  ^[[3~ Delete  ^[[5~ Page Up  ^[[6~ Page Down
//   ^[OP-^[OS ^[[P-^[[S ^[[1;mP ^[[[A-^[[[E ^[[11~-^[[15~   F1-F5
//   ^[[17~-^[[21~                                           F6-F10
//   ^[[23~ ^[[24~ ^[[25~ ^[[26~ ^[[28~ ^[[29~ ^[[31~-^[[34~  shift+F1-F10
//   ^[[n;m~, and the rxvt finals $ (shift) ^ (ctrl) @ (ctrl+shift) for ~
//   ^[ before any of these (the meta prefix) is ignored.
//   ^[[200~ ... ^[[201~                                     a paste
// ESC followed by another ASCII byte (a meta key) is dropped with that byte.

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr std::size_t HELD_MAX = 16;  // bytes of a sequence kept

TermKey with_shift(TermKey key, bool shift) {
    if (!shift) return key;
    if (key == TermKey::Home) return TermKey::ShiftHome;
    if (key >= TermKey::F1 && key <= TermKey::F10)
        return static_cast<TermKey>(static_cast<int>(key) - static_cast<int>(TermKey::F1) +
                                    static_cast<int>(TermKey::ShiftF1));
    return key;
}

TermKey function_key(int index) {  // 0 for F1
    return static_cast<TermKey>(static_cast<int>(TermKey::F1) + index);
}

TermKey shifted_function_key(int index) {  // 0 for shift+F1
    return static_cast<TermKey>(static_cast<int>(TermKey::ShiftF1) + index);
}

// The key of a letter final (CSI or SS3), or None.
TermKey letter_key(unsigned char final) {
    switch (final) {
    case 'A': case 'a': return TermKey::Up;
    case 'B': case 'b': return TermKey::Down;
    case 'C': case 'c': return TermKey::Right;
    case 'D': case 'd': return TermKey::Left;
    case 'H': return TermKey::Home;
    case 'F': return TermKey::End;
    case 'Z': return TermKey::BackTab;
    case 'P': case 'Q': case 'R': case 'S': return function_key(final - 'P');
    default: return TermKey::None;
    }
}

// The key of a ^[[n~ sequence, or None.
TermKey tilde_key(int n) {
    switch (n) {
    case 1: case 7: return TermKey::Home;
    case 2: return TermKey::Insert;
    case 3: return TermKey::Delete;
    case 4: case 8: return TermKey::End;
    case 5: return TermKey::PageUp;
    case 6: return TermKey::PageDown;
    case 11: case 12: case 13: case 14: case 15: return function_key(n - 11);
    case 17: case 18: case 19: case 20: case 21: return function_key(n - 12);
    case 23: case 24: case 25: case 26: return shifted_function_key(n - 23);
    case 28: case 29: return shifted_function_key(n - 24);
    case 31: case 32: case 33: case 34: return shifted_function_key(n - 25);
    case 200: return TermKey::PasteBegin;
    case 201: return TermKey::PasteEnd;
    default: return TermKey::None;
    }
}

bool is_param(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool is_final(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// Splits parameters "n;m" into at most two numbers; false when they are not
// of that form (private markers, sub-parameters, more than two, too long).
bool parse_params(const std::string& params, int values[2], int& count) {
    count = 0;
    values[0] = values[1] = -1;
    std::size_t i = 0;
    if (params.empty()) return true;
    for (;;) {
        if (count == 2) return false;
        int value = -1;
        std::size_t digits = 0;
        while (i < params.size() && params[i] >= '0' && params[i] <= '9') {
            if (++digits > 4) return false;
            value = (value < 0 ? 0 : value * 10) + (params[i] - '0');
            ++i;
        }
        values[count++] = value;
        if (i == params.size()) return true;
        if (params[i] != ';') return false;
        ++i;
    }
}

bool shift_in(int modifier) { return modifier >= 2 && ((modifier - 1) & 1) != 0; }

TermKey decode_csi(const std::string& seq, std::size_t start, bool& complete) {
    std::size_t j = start;
    if (j == seq.size()) {
        complete = false;
        return TermKey::None;
    }
    if (seq[j] == '[') {  // Linux console F1-F5: ^[[[A-^[[[E
        if (j + 1 == seq.size()) {
            complete = false;
            return TermKey::None;
        }
        complete = true;
        unsigned char c = static_cast<unsigned char>(seq[j + 1]);
        if (j + 2 != seq.size() || c < 'A' || c > 'E') return TermKey::None;
        return function_key(c - 'A');
    }
    while (j < seq.size() && is_param(static_cast<unsigned char>(seq[j]))) ++j;
    if (j == seq.size()) {
        complete = false;
        return TermKey::None;
    }
    complete = true;
    unsigned char final = static_cast<unsigned char>(seq[j]);
    if (j + 1 != seq.size() || !is_final(final)) return TermKey::None;
    int values[2];
    int count;
    if (!parse_params(seq.substr(start, j - start), values, count)) return TermKey::None;
    int modifier = count == 2 ? values[1] : 1;
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        if (values[0] < 0) return TermKey::None;
        TermKey key = tilde_key(values[0]);
        if (key == TermKey::PasteBegin || key == TermKey::PasteEnd)
            return count == 1 && final == '~' ? key : TermKey::None;
        bool shift = shift_in(modifier) || final == '$' || final == '@';
        return with_shift(key, shift);
    }
    TermKey key = letter_key(final);
    if (final >= 'a' && final <= 'd') return key;
    return with_shift(key, shift_in(modifier));
}

TermKey decode_ss3(const std::string& seq, std::size_t start, bool& complete) {
    std::size_t j = start;
    int modifier = 0;
    while (j < seq.size() && seq[j] >= '0' && seq[j] <= '9') {
        if (j - start < 2) modifier = modifier * 10 + (seq[j] - '0');
        ++j;
    }
    if (j == seq.size()) {
        complete = false;
        return TermKey::None;
    }
    complete = true;
    unsigned char final = static_cast<unsigned char>(seq[j]);
    if (j + 1 != seq.size() || j - start > 2) return TermKey::None;
    TermKey key = letter_key(final);
    if (final >= 'a' && final <= 'd') return key;
    return with_shift(key, shift_in(modifier));
}

}  // namespace

TermKey decode_sequence(const std::string& seq, bool& complete) {
    complete = true;
    std::size_t i = 0;
    if (seq.size() >= 2 && static_cast<unsigned char>(seq[0]) == ESC &&
        static_cast<unsigned char>(seq[1]) == ESC)
        i = 1;  // meta prefix
    if (seq.size() <= i || static_cast<unsigned char>(seq[i]) != ESC) return TermKey::None;
    if (seq.size() == i + 1) {
        complete = false;
        return TermKey::None;
    }
    if (seq[i + 1] == '[') return decode_csi(seq, i + 2, complete);
    if (seq[i + 1] == 'O') return decode_ss3(seq, i + 2, complete);
    return TermKey::None;
}

std::string key_string(TermKey key) {
    int k = static_cast<int>(key);
    if (key == TermKey::Home || key == TermKey::End) return std::string();
    if (key == TermKey::ShiftHome) return fkey_entry_string(FKEY_FUNCTION_COUNT + FK_HOME_CLR);
    if (key == TermKey::BackTab) return fkey_entry_string(FKEY_FUNCTION_COUNT + FK_UP);
    if (key >= TermKey::PageUp && key <= TermKey::Down)
        return fkey_entry_string(FKEY_FUNCTION_COUNT + k - static_cast<int>(TermKey::PageUp));
    if (key >= TermKey::F1 && key <= TermKey::ShiftF10 && fkey_installed())
        return fkey_entry_string(k - static_cast<int>(TermKey::F1));
    return std::string();
}

int key_event(TermKey key) {
    if (key == TermKey::Home) return KEY_PC_HOME;
    if (key == TermKey::End) return KEY_PC_END;
    return 0;
}

// Terminals send DEL for their Backspace key; the keyboard the key maps
// were made for types Ctrl-H there.
constexpr unsigned char DEL_KEY = 0x7F;
constexpr char BACKSPACE_KEY = 0x08;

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
            held_.clear();  // a meta key: dropped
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
    if (held_.size() >= HELD_MAX && is_param(byte)) return;
    held_.push_back(static_cast<char>(byte));
    bool complete;
    TermKey key = decode_sequence(held_, complete);
    if (complete) {
        held_.clear();
        if (key == TermKey::PasteBegin) {
            pasting_ = true;
        } else if (int event = key_event(key)) {
            out.push_back(event);
        } else {
            append(out, key_string(key));
        }
    }
}

void KeyDecoder::timeout(KeyQueue& out) {
    if (pasting_) {
        for (char c : paste_held_) paste_byte(static_cast<unsigned char>(c));
        end_paste(out);
        return;
    }
    // Only ESCs held alone are keys; a sequence begun is dropped.
    bool lone = true;
    for (char c : held_)
        if (static_cast<unsigned char>(c) != ESC) lone = false;
    if (lone) append(out, held_);
    held_.clear();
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
