// Painting the whole form.
#pragma once

#include <string>

#include "model/form.h"
#include "terminal/screen.h"

// The whole form afresh into the screen (written as it is drawn); `refusal`
// says on the message row why the last run was refused (empty: nothing).
void paint_form(const Form& form, Screen& screen, const char* refusal = "");
// A text the message row shows when the form is first painted (texts told
// before that painting are shown one after the other).
void tell_at_first_painting(const std::string& text);
// What was told for the first painting and not yet shown, forgotten now:
// a form filled in without a screen says it elsewhere.
std::string take_first_notice();
// The window's last row again as the painting left it: the form's line and
// fields there, or what the painting said there (the window too small).
void paint_message_row(const Form& form, Screen& screen);

// A form taller than the window shows a window's height of its rows less
// the message row, scrolled with the current field. Makes row `row` of the
// form shown; true when the rows shown changed (the form is to be painted
// again). A form that fits never scrolls.
bool scroll_to_row(const Form& form, Screen& screen, int row);
// The rows a page key moves by: the rows shown of a form taller than the
// window, else all of the form's.
int page_rows(const Form& form, const Screen& screen);

// The rows and columns the form takes: its screen lines (without their
// trailing blanks), fields and run counter.
void form_size(const Form& form, int& rows, int& columns);
