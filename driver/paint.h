// Painting the whole form.
#pragma once

#include "model/form.h"

void paint_form(const Form& form);
// The window's last row again as the painting left it: the form's line and
// fields there, or what the painting said there (the window too small).
void paint_message_row(const Form& form);
