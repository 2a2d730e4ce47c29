/*
 * Builds the empty form, before any script is read.
 */
#include "model/form.h"

Form::Form()
    : settings{},
      history_settings{},
      fields{},
      screen_lines{},
      output_entries{},
      run_counter{},
      kill_list{},
      keys{},
      positions{nullptr, nullptr, -1, 0, 0, 0},
      definitions{},
      no_history{},
      history_limits{} {
    // With no fields, first_field() then equals end(), so a walk stops at once.
    fields.prev = &fields;
    fields.next = &fields;
}
