// The switches of the histories: the form's, read by its rings and its
// linking, set by the command line and the option lines.
#pragma once

#include <cstdint>

struct HistorySettings {
    bool dedup = true;              // u+ / u-: an equal string is not kept twice
    bool history_recording = true;  // h without a number clears: no field records
    int16_t history_limit = 30;     // m with one number: strings a text field keeps
};
