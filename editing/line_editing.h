// Line-editing primitives on a Shift-JIS text that never outgrows its
// field: character and word steps, insertion that pushes the last character
// into the overflow ring of a full field, deletion into the deletion ring.
#pragma once

#include <cstdint>

// DEL_REPLACED: taken out to put other text in its place (a completion
// stepping to the next name); kept in no ring, the room refilled.
enum { DEL_OVERFLOW = 0, DEL_BEFORE = 1, DEL_AT = 2, DEL_REPLACED = 3 };

constexpr int RING_SLOTS = 81;  // a ring holds at most 80 bytes

// A stack of the most recent 80 bytes, each with the kind of its deletion:
// pushing onto a full ring drops the oldest byte.
struct ByteRing {
    char bytes[RING_SLOTS] = {};
    unsigned char kinds[RING_SLOTS] = {};
    int16_t head = 0;
    int16_t tail = 0;

    bool empty() const { return head == tail; }
    void clear() { head = tail = 0; }
    void push(char byte, int kind);
    // Only when not empty.
    char pop(int* kind = nullptr);
};

// The line being edited, passed to every editing step.
struct LineState {
    char* text;      // the value buffer: width + 1 bytes, NUL-terminated
    int16_t length;  // bytes before the terminator; kept by every insertion and deletion
    int16_t width;   // the field's width: the text never holds more bytes
    // Where deleted characters go, for undeleting: the owner decides how
    // long they are kept (none: deleted for good).
    ByteRing* deleted = nullptr;
    // Where a full field's last characters go when typing pushes them out,
    // to come back as room is freed (none: lost).
    ByteRing* overflow = nullptr;
};

int prev_char(const LineState& line, int pos);
int next_char(const LineState& line, int pos);
int word_left(const LineState& line, int pos);
int word_right(const LineState& line, int pos);
int delete_char(LineState& line, int pos, int kind);
int insert_char(LineState& line, char byte, int pos);
int insert_double(LineState& line, char lead, char second, int pos);
int clamp_cursor(int cursor, int length, const char* text);
int undelete_char(LineState& line, int cursor);
