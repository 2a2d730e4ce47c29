// How a field looks on the screen: its value, the labels of a selection and
// the highlight of the current choice or number, drawn into the screen's
// cells. The whole-form paint and the editors draw through these, so a
// field looks the same either way.
#pragma once

#include <cstdint>

#include "model/records.h"
#include "terminal/screen.h"

// The terminal string of the highlight (TS_UNDERLINE or TS_REVERSE) of a
// number or selection field with these flags.
int highlight_of(uint16_t flags);

// A value at its place, padded with blanks to the width: numbers on the
// left (right-aligned), every other value on the right.
//
// A field that reaches past the window's last column shows only the
// columns inside the window, from byte `first` of its padded value on,
// with '<' in its first column when value text lies before what is shown
// and '>' in its last when value text lies after it (no marks in fewer
// than three columns). The rest of the form keeps its columns.
enum class Align { LEFT, RIGHT };
void draw_value(Screen& screen, int row, int column, const char* value, int width, Align align, int first = 0);
// Whether the window cuts the field: fewer of its columns are inside the
// window than it is wide.
bool value_cut(const Screen& screen, int column, int width);
// The first byte to show of a cut field so that byte `cursor` of its
// padded value is in sight: `first` kept when it is, else moved by as
// little as it takes. 0 for a field the window does not cut.
int value_scroll(const Screen& screen, const char* value, int width, Align align, int column, int first, int cursor);
// The cursor onto byte `cursor` of the padded value drawn from `first`,
// by the columns the terminal draws.
void move_into_value(Screen& screen, int row, int column, const char* value, int width, Align align, int first, int cursor);

// The labels of a selection from the cursor on, one after another with no
// separator, the current one between `highlight` and TS_FIELD. With
// `field_after_each` every label is followed by TS_FIELD.
void draw_labels(Screen& screen, StringNode* first_label, int limit, int current, int highlight, bool field_after_each);
// Blanks over the labels, from their place.
void blank_labels(Screen& screen, StringNode* first_label, int limit, int column, int row);

// A field as the whole-form paint shows it: its value, or a selection's
// labels (also while it is typed into).
void draw_field(Screen& screen, const Field* f);
