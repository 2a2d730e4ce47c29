#include "editing/line_editing.h"

#include <cstring>

#include "text/sjis.h"

void ByteRing::push(char byte, int kind) {
    bytes[head] = byte;
    kinds[head] = static_cast<unsigned char>(kind);
    head = static_cast<int16_t>(head == RING_SLOTS - 1 ? 0 : head + 1);
    if (head == tail) tail = static_cast<int16_t>(tail == RING_SLOTS - 1 ? 0 : tail + 1);
}

char ByteRing::pop(int* kind) {
    head = static_cast<int16_t>(head == 0 ? RING_SLOTS - 1 : head - 1);
    if (kind) *kind = kinds[head];
    return bytes[head];
}

namespace {

void set_length(LineState& line, int n) { line.length = static_cast<int16_t>(n); }

bool lead_at(const LineState& line, int pos) { return is_lead(line.text[pos]) && pos + 1 < line.length; }

// Appends the bytes of the overflow ring that fit into the room freed by a
// deletion of `freed` bytes (1 or 2).
void refill(LineState& line, int freed) {
    if (!line.overflow || line.overflow->empty()) return;
    ByteRing& overflow_ring = *line.overflow;
    char byte = overflow_ring.pop();
    if (is_lead(byte)) {
        if (overflow_ring.empty()) return;  // its second byte was dropped
        if (freed == 2 || line.length < line.width - 1) {
            char second = overflow_ring.pop();
            insert_double(line, byte, second, line.length);
        } else {
            overflow_ring.push(byte, DEL_OVERFLOW);
        }
        return;
    }
    insert_char(line, byte, line.length);
    if (freed == 2 && !overflow_ring.empty()) {
        byte = overflow_ring.pop();
        if (is_lead(byte)) {
            overflow_ring.push(byte, DEL_OVERFLOW);  // a pair does not fit in one byte
        } else {
            insert_char(line, byte, line.length);
        }
    }
}

}  // namespace

int prev_char(const LineState& line, int pos) {
    if (pos <= 0) return 0;
    int p = sjis_byte_type(line.text, pos - 1) == 2 ? pos - 2 : pos - 1;
    return p < 0 ? 0 : p;
}

int next_char(const LineState& line, int pos) {
    if (pos < 0) return 0;
    if (is_lead(line.text[pos])) return pos <= line.length - 2 ? pos + 2 : pos;
    return pos <= line.length - 1 ? pos + 1 : pos;
}

namespace {

// Words are runs of double-byte characters when the cursor stands on one,
// else runs of ASCII letters; the terminator is neither.
struct WordKind {
    bool dbl;
    bool of(const LineState& line, int pos) const {
        if (pos >= line.length) return false;
        return dbl ? is_lead(line.text[pos]) : is_letter(line.text[pos]);
    }
};

WordKind word_kind(const LineState& line, int pos) { return {pos < line.length && is_lead(line.text[pos])}; }

}  // namespace

int word_left(const LineState& line, int pos) {
    WordKind kind = word_kind(line, pos);
    pos = prev_char(line, pos);
    if (!kind.of(line, pos)) {
        while (pos > 0) {
            pos = prev_char(line, pos);
            if (kind.of(line, pos)) break;
        }
    }
    while (pos > 0) {
        int before = prev_char(line, pos);
        if (!kind.of(line, before)) return pos;
        pos = before;
    }
    return 0;
}

int word_right(const LineState& line, int pos) {
    WordKind kind = word_kind(line, pos);
    while (pos < line.length && kind.of(line, pos)) {
        int after = next_char(line, pos);
        if (after == pos) return pos;
        pos = after;
    }
    while (pos < line.length && !kind.of(line, pos)) {
        int after = next_char(line, pos);
        if (after == pos) return pos;
        pos = after;
    }
    return pos;
}

// Removes the character at pos into the deletion ring (or, for
// DEL_OVERFLOW, the overflow ring; for DEL_REPLACED, none) and refills the freed room from the
// overflow ring at the end of the text.
int delete_char(LineState& line, int pos, int kind) {
    if (pos < 0 || pos >= line.length) return pos;
    int size = lead_at(line, pos) ? 2 : 1;
    for (int i = size - 1; i >= 0; --i) {
        if (kind == DEL_OVERFLOW) {
            if (line.overflow) line.overflow->push(line.text[pos + i], DEL_OVERFLOW);
        } else if (kind != DEL_REPLACED) {
            if (line.deleted) line.deleted->push(line.text[pos + i], kind);
        }
    }
    std::memmove(line.text + pos, line.text + pos + size, static_cast<std::size_t>(line.length - pos - size + 1));
    set_length(line, line.length - size);
    if (kind != DEL_OVERFLOW) refill(line, size);
    return pos;
}

// In a full field the last character is pushed into the overflow ring to
// make room; nothing is inserted after the last byte of a full field.
int insert_char(LineState& line, char byte, int pos) {
    if (pos < 0 || pos > line.length) return pos;
    if (line.length >= line.width) {
        if (pos >= line.length) return pos;
        delete_char(line, prev_char(line, line.length), DEL_OVERFLOW);
    }
    std::memmove(line.text + pos + 1, line.text + pos, static_cast<std::size_t>(line.length - pos + 1));
    line.text[pos] = byte;
    set_length(line, line.length + 1);
    return pos + 1;
}

// Characters pushed out to make room never lie before pos.
int insert_double(LineState& line, char lead, char second, int pos) {
    if (!is_trail(second)) return pos;
    if (pos < 0 || pos > line.length) return pos;
    if (line.length >= line.width) {
        if (pos >= line.length - 1) return pos;
        int last = prev_char(line, line.length);
        bool last_double = lead_at(line, last);
        delete_char(line, last, DEL_OVERFLOW);
        if (!last_double) delete_char(line, prev_char(line, line.length), DEL_OVERFLOW);
    }
    if (line.length == line.width - 1) {
        if (pos >= line.length) return pos;
        delete_char(line, prev_char(line, line.length), DEL_OVERFLOW);
    }
    if (line.length + 2 > line.width || pos > line.length) return pos;
    std::memmove(line.text + pos + 2, line.text + pos, static_cast<std::size_t>(line.length - pos + 1));
    line.text[pos] = lead;
    line.text[pos + 1] = second;
    set_length(line, line.length + 2);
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
int undelete_char(LineState& line, int cursor) {
    if (!line.deleted || line.deleted->empty()) return cursor;
    ByteRing& deletion_ring = *line.deleted;
    int kind = DEL_AT;
    char byte = deletion_ring.pop(&kind);
    int after;
    if (is_lead(byte)) {
        if (deletion_ring.empty()) return cursor;  // its second byte was dropped
        char second = deletion_ring.pop(&kind);
        after = insert_double(line, byte, second, cursor);
    } else {
        after = insert_char(line, byte, cursor);
    }
    return kind == DEL_BEFORE ? after : cursor;
}
