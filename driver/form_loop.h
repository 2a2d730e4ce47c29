// The form loop: shows the form, hands the current field to its editor,
// acts on the commands, and runs the commands after a run key.
#pragma once

#include <cstdint>

#include "model/form.h"
#include "terminal/input_events.h"
#include "terminal/screen.h"

// Shows the form on `screen` and edits it with the events of `events` until
// the user leaves. Returns 255 when the user quit before any run, else 0.
int form_loop(Form& form, EventSource& events, Screen& screen);
void reset_fields(Form& form, bool keep);
void record_histories(Form& form);
void swap_saved(char* saved, char* value, int width);
void fep_enter(const Field* field);
void fep_leave(const Field* field);
