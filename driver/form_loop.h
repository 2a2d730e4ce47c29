// The form loop: shows the form, hands the current field to its editor,
// acts on the commands, and runs the commands after a run key.
#pragma once

#include <cstdint>

#include "model/form.h"
#include "terminal/input_events.h"
#include "terminal/screen.h"

// The statuses of a form left otherwise than by a run or a quit.
constexpr int STATUS_NOT_RUN = 3;      // without a person: a check failed, or the run was refused
constexpr int STATUS_TIMED_OUT = 124;  // no key within the time-out

// Shows the form on `screen` and edits it with the events of `events` until
// the user leaves. Returns 255 when the user quit before any run,
// STATUS_TIMED_OUT when the events ended for the idle limit, else 0. A field
// is left, and a run goes out, only when its checks pass; the message row
// says why not.
int form_loop(Form& form, EventSource& events, Screen& screen);
// The form without a person: the checks of every field (one message per
// failing field on standard error), then one run from the starting values.
// Returns 0, or STATUS_NOT_RUN when a check failed or the run was refused
// (nothing written or run). Writes the record and the JSON object.
int batch_run(Form& form);
void reset_fields(Form& form, bool keep);
void record_histories(Form& form);
void swap_saved(char* saved, char* value, int width);
void fep_enter(const Field* field);
void fep_leave(const Field* field);
