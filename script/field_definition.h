// Field definition lines and string lines.
#pragma once

#include "model/form.h"

#include <cstdint>

#include "model/records.h"

// Parses a field definition line from its field mark; returns the number.
int parse_field_definition(Form& form, const char* line, char* scratch);
// A string line into the ring at head, under the form's settings.
void parse_string_line(const Form& form, StringNode* head, const char* text, uint16_t kind);
// Reads one quoted string into dest; nullptr when not terminated.
const char* read_quoted_string(char* dest, const char* text);

// Steps, exposed for tests.
const char* parse_char_class(const char* p, char* set);  // nullptr: unterminated
void reset_field_definitions();  // forgets the run's date
// Fixes the run's date that the date escapes read (tests).
void set_run_date(int year, int month, int day);
