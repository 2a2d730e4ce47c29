// The switches of the histories. The form model owns them because its
// rings and its linking read them; the command line and the option lines
// set them, and reset_settings puts them back with the other settings.
#pragma once

#include <cstdint>

struct HistorySettings {
    bool dedup = true;              // u+ / u-: an equal string is not kept twice
    bool history_recording = true;  // h without a number clears: no field records
    int16_t history_limit = 30;     // m with one number: strings a text field keeps
};

// Still one for the process: the command line sets it before the form exists.
extern HistorySettings history_settings;
