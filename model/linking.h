// Linking the form after reading, and the history searches.
#pragma once

#include "model/form.h"
#include "model/records.h"

// The two checks (errors 1, 2), build_field_ring, free_positions, link_form.
void link_step(Form& form);
void link_form(Form& form);
// Every field with property lines is placed; range only on number fields.
void link_properties(const Form& form);

// 1 when every field is a read-only text field.
bool all_read_only(const Form& form);

StringNode* ring_find_prefix_prev(bool first, StringNode* skip, StringNode* start, StringNode* stop,
                                  const char* pattern, bool fold);
StringNode* ring_find_text_prev(bool first, StringNode* skip, StringNode* start, StringNode* stop,
                                const char* pattern, bool fold);
StringNode* ring_find_prefix_next(bool first, StringNode* skip, StringNode* start, StringNode* stop,
                                  const char* pattern, bool fold);
StringNode* ring_find_text_next(bool first, StringNode* skip, StringNode* start, StringNode* stop,
                                const char* pattern, bool fold);
