// Painting the whole form.
#pragma once

#include "model/form.h"

void paint_form(const Form& form);

// The rows and columns the form takes: its screen lines (without their
// trailing blanks), fields and run counter.
void form_size(const Form& form, int& rows, int& columns);
// Whether the last painting wrote the message row (the window's last), to
// say the window is too small.
bool message_row_written();
