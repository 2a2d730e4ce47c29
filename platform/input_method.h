// The input method control points. There is no input method on this
// platform: the operations do nothing, but every call passes through here so
// that a test can record where they happen.
#pragma once

#include <string>

void fep_begin();
void fep_on();
void fep_off();
void fep_end();

// Tests: when recording, each call appends its name and a blank.
void fep_record(bool on);
std::string fep_take_record();
