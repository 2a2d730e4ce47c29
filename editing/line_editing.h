// Line-editing primitives on a Shift-JIS text that never outgrows its
// field: character and word steps, insertion that pushes the last character
// into the overflow ring of a full field, deletion into the deletion ring.
#pragma once

#include <cstdint>

enum { DEL_OVERFLOW = 0, DEL_BEFORE = 1, DEL_AT = 2 };

extern int16_t edit_length;
extern int16_t edit_width;

void reset_line_editing();  // empties both rings
void overflow_clear();
bool deletion_ring_empty();

int prev_char(const char* text, int pos);
int next_char(const char* text, int pos);
int word_left(const char* text, int pos);
int word_right(const char* text, int pos);
int delete_char(char* text, int pos, int kind);
int insert_char(char* text, char byte, int pos);
int insert_double(char* text, char lead, char second, int pos);
int clamp_cursor(int cursor, int length, const char* text);
void push_deleted(char byte, int kind);
void push_overflow(char byte);
int undelete_char(char* text, int cursor);
