// The editors of template, number and selection fields, and the two display
// operations of switching a selection field into and out of typing.
#pragma once

#include <cstdint>

#include "model/records.h"

int edit_template(char* value, int width, int column, int row, int16_t& cursor,
                  const char* tmpl, const char* set, uint16_t flags);
int edit_number(char* value, int width, int column, int row, uint16_t flags, const char* ignore);
// highlight: the terminal string (TS_REVERSE or TS_UNDERLINE) of the choice.
int edit_selection(StringNode* first_label, int limit, int column, int row, int16_t& count,
                   int highlight);
// Blanks the labels of a selection field, where its typed text goes.
void blank_labels(StringNode* first_label, int limit, int column, int row);
void enter_typing(StringNode* first_label, int limit, int count, int column, int row, char* value,
                  int width);
void blank_field(int width, int column, int row);
// The label of choice i (0-based) and its value, from the first label.
StringNode* choice_label(StringNode* first_label, int i);
