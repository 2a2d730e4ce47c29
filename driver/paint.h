// Painting the whole form.
#pragma once

#include <string>

#include "model/form.h"

void paint_form(const Form& form);
// A text the message row shows when the form is first painted (texts told
// before that painting are shown one after the other).
void tell_at_first_painting(const std::string& text);
// The window's last row again as the painting left it: the form's line and
// fields there, or what the painting said there (the window too small).
void paint_message_row(const Form& form);

// The rows and columns the form takes: its screen lines (without their
// trailing blanks), fields and run counter.
void form_size(const Form& form, int& rows, int& columns);
