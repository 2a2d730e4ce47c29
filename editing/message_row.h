// The window's last row as an editor uses it while a field is edited: a
// text for the user shown there, and the row given back as the form has it
// (its screen text and fields, or what the program last said there).
#pragma once

#include "terminal/screen.h"

class MessageRow {
public:
    // The row erased, then the text (Shift-JIS), cut at the window's edge.
    virtual void show(Screen& screen, const char* text) = 0;
    // The row as it was before the first show.
    virtual void restore(Screen& screen) = 0;

protected:
    ~MessageRow() = default;
};
