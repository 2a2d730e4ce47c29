#include "editing/line_editing.h"

#include <cstring>

#include "platform/state_reset.h"
#include "text/sjis.h"

int16_t edit_length = 0;
int16_t edit_width = 0;

namespace {

constexpr int RING_SLOTS = 81;  // holds at most 80 bytes

// A stack of the most recent 80 bytes: pushing onto a full ring drops the
// oldest byte.
struct ByteRing {
    char bytes[RING_SLOTS];
    unsigned char kinds[RING_SLOTS];
    int16_t head;
    int16_t tail;

    bool empty() const { return head == tail; }
    void clear() { head = tail = 0; }
    void push(char byte, int kind) {
        bytes[head] = byte;
        kinds[head] = static_cast<unsigned char>(kind);
        head = static_cast<int16_t>(head == RING_SLOTS - 1 ? 0 : head + 1);
        if (head == tail) tail = static_cast<int16_t>(tail == RING_SLOTS - 1 ? 0 : tail + 1);
    }
    // Only when not empty.
    char pop(int* kind = nullptr) {
        head = static_cast<int16_t>(head == 0 ? RING_SLOTS - 1 : head - 1);
        if (kind) *kind = kinds[head];
        return bytes[head];
    }
};

ByteRing deletion_ring;
ByteRing overflow_ring;

void set_length(int n) { edit_length = static_cast<int16_t>(n); }

bool lead_at(const char* text, int pos) { return is_lead(text[pos]) && pos + 1 < edit_length; }

// Appends the bytes of the overflow ring that fit into the room freed by a
// deletion of `freed` bytes (1 or 2).
void refill(char* text, int freed) {
    if (overflow_ring.empty()) return;
    char byte = overflow_ring.pop();
    if (is_lead(byte)) {
        if (overflow_ring.empty()) return;  // its second byte was dropped
        if (freed == 2 || edit_length < edit_width - 1) {
            char second = overflow_ring.pop();
            insert_double(text, byte, second, edit_length);
        } else {
            overflow_ring.push(byte, DEL_OVERFLOW);
        }
        return;
    }
    insert_char(text, byte, edit_length);
    if (freed == 2 && !overflow_ring.empty()) {
        byte = overflow_ring.pop();
        if (is_lead(byte)) {
            overflow_ring.push(byte, DEL_OVERFLOW);  // a pair does not fit in one byte
        } else {
            insert_char(text, byte, edit_length);
        }
    }
}

}  // namespace

void reset_line_editing() {
    deletion_ring.clear();
    overflow_ring.clear();
    edit_length = 0;
    edit_width = 0;
}
static const StateReset state_reset{"line editing", ResetStage::editing, reset_line_editing};

void overflow_clear() { overflow_ring.clear(); }

bool deletion_ring_empty() { return deletion_ring.empty(); }

void push_deleted(char byte, int kind) { deletion_ring.push(byte, kind); }

void push_overflow(char byte) { overflow_ring.push(byte, DEL_OVERFLOW); }

int prev_char(const char* text, int pos) {
    if (pos <= 0) return 0;
    int p = sjis_byte_type(text, pos - 1) == 2 ? pos - 2 : pos - 1;
    return p < 0 ? 0 : p;
}

int next_char(const char* text, int pos) {
    if (pos < 0) return 0;
    if (is_lead(text[pos])) return pos <= edit_length - 2 ? pos + 2 : pos;
    return pos <= edit_length - 1 ? pos + 1 : pos;
}

namespace {

// Words are runs of double-byte characters when the cursor stands on one,
// else runs of ASCII letters; the terminator is neither.
struct WordKind {
    bool dbl;
    bool of(const char* text, int pos) const {
        if (pos >= edit_length) return false;
        return dbl ? is_lead(text[pos]) : is_letter(text[pos]);
    }
};

WordKind word_kind(const char* text, int pos) { return {pos < edit_length && is_lead(text[pos])}; }

}  // namespace

int word_left(const char* text, int pos) {
    WordKind kind = word_kind(text, pos);
    pos = prev_char(text, pos);
    if (!kind.of(text, pos)) {
        while (pos > 0) {
            pos = prev_char(text, pos);
            if (kind.of(text, pos)) break;
        }
    }
    while (pos > 0) {
        int before = prev_char(text, pos);
        if (!kind.of(text, before)) return pos;
        pos = before;
    }
    return 0;
}

int word_right(const char* text, int pos) {
    WordKind kind = word_kind(text, pos);
    while (pos < edit_length && kind.of(text, pos)) {
        int after = next_char(text, pos);
        if (after == pos) return pos;
        pos = after;
    }
    while (pos < edit_length && !kind.of(text, pos)) {
        int after = next_char(text, pos);
        if (after == pos) return pos;
        pos = after;
    }
    return pos;
}

// Removes the character at pos into the deletion ring (or, for
// DEL_OVERFLOW, the overflow ring) and refills the freed room from the
// overflow ring at the end of the text.
int delete_char(char* text, int pos, int kind) {
    if (pos < 0 || pos >= edit_length) return pos;
    int size = lead_at(text, pos) ? 2 : 1;
    for (int i = size - 1; i >= 0; --i) {
        if (kind == DEL_OVERFLOW) {
            push_overflow(text[pos + i]);
        } else {
            push_deleted(text[pos + i], kind);
        }
    }
    std::memmove(text + pos, text + pos + size, static_cast<std::size_t>(edit_length - pos - size + 1));
    set_length(edit_length - size);
    if (kind != DEL_OVERFLOW) refill(text, size);
    return pos;
}

// In a full field the last character is pushed into the overflow ring to
// make room; nothing is inserted after the last byte of a full field.
int insert_char(char* text, char byte, int pos) {
    if (pos < 0 || pos > edit_length) return pos;
    if (edit_length >= edit_width) {
        if (pos >= edit_length) return pos;
        delete_char(text, prev_char(text, edit_length), DEL_OVERFLOW);
    }
    std::memmove(text + pos + 1, text + pos, static_cast<std::size_t>(edit_length - pos + 1));
    text[pos] = byte;
    set_length(edit_length + 1);
    return pos + 1;
}

// Characters pushed out to make room never lie before pos.
int insert_double(char* text, char lead, char second, int pos) {
    if (!is_trail(second)) return pos;
    if (pos < 0 || pos > edit_length) return pos;
    if (edit_length >= edit_width) {
        if (pos >= edit_length - 1) return pos;
        int last = prev_char(text, edit_length);
        bool last_double = lead_at(text, last);
        delete_char(text, last, DEL_OVERFLOW);
        if (!last_double) delete_char(text, prev_char(text, edit_length), DEL_OVERFLOW);
    }
    if (edit_length == edit_width - 1) {
        if (pos >= edit_length) return pos;
        delete_char(text, prev_char(text, edit_length), DEL_OVERFLOW);
    }
    if (edit_length + 2 > edit_width || pos > edit_length) return pos;
    std::memmove(text + pos + 2, text + pos, static_cast<std::size_t>(edit_length - pos + 1));
    text[pos] = lead;
    text[pos + 1] = second;
    set_length(edit_length + 2);
    return pos + 2;
}

int clamp_cursor(int cursor, int length, const char* text) {
    if (cursor > length) cursor = length;
    if (cursor < 0) cursor = 0;
    if (sjis_byte_type(text, cursor) == 2) --cursor;
    return cursor;
}

// Puts back the most recently deleted character: after the cursor for a
// deletion before it, else in front of the cursor.
int undelete_char(char* text, int cursor) {
    if (deletion_ring.empty()) return cursor;
    int kind = DEL_AT;
    char byte = deletion_ring.pop(&kind);
    int after;
    if (is_lead(byte)) {
        if (deletion_ring.empty()) return cursor;  // its second byte was dropped
        char second = deletion_ring.pop(&kind);
        after = insert_double(text, byte, second, cursor);
    } else {
        after = insert_char(text, byte, cursor);
    }
    return kind == DEL_BEFORE ? after : cursor;
}
