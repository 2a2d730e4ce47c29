// The form loop: shows the form, hands the current field to its editor,
// acts on the commands, and runs the commands after a run key.
#pragma once

#include <cstdint>

#include "model/records.h"

// Returns 255 when the user quit before any run, else 0.
int form_loop();
void reset_fields(bool keep);
void record_histories();
void swap_saved(char* saved, char* value, int width);
void fep_enter(const Field* field);
void fep_leave(const Field* field);
void reset_form_loop_state();  // saved copies and search state
