// Line-editing primitives on a Shift-JIS text that never outgrows its
// field: character and word steps, insertion that pushes the last character
// into the overflow ring of a full field, deletion into the deletion ring.
#pragma once

#include <cstdint>

// DEL_REPLACED: taken out to put other text in its place (a completion
// stepping to the next name); kept in no ring, the room refilled.
enum { DEL_OVERFLOW = 0, DEL_BEFORE = 1, DEL_AT = 2, DEL_REPLACED = 3 };

// The line being edited, passed to every editing step.
struct LineState {
    char* text;      // the value buffer: width + 1 bytes, NUL-terminated
    int16_t length;  // bytes before the terminator; kept by every insertion and deletion
    int16_t width;   // the field's width: the text never holds more bytes
};

void reset_line_editing();  // empties both rings
void overflow_clear();
bool deletion_ring_empty();

int prev_char(const LineState& line, int pos);
int next_char(const LineState& line, int pos);
int word_left(const LineState& line, int pos);
int word_right(const LineState& line, int pos);
int delete_char(LineState& line, int pos, int kind);
int insert_char(LineState& line, char byte, int pos);
int insert_double(LineState& line, char lead, char second, int pos);
int clamp_cursor(int cursor, int length, const char* text);
void push_deleted(char byte, int kind);
void push_overflow(char byte);
int undelete_char(LineState& line, int cursor);
