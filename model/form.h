// The whole form: what the script reader fills, what linking completes and
// what the form loop, the painter, the command builder and the history file
// are handed. It lives from start-up to the end of the program; its heads
// are linked to themselves, so it is never copied or moved.
#pragma once

#include <cstdint>
#include <vector>

#include "model/field_checks.h"
#include "model/history_settings.h"
#include "model/key_maps.h"
#include "model/records.h"
#include "model/settings.h"

// Where a tab of a format line put the text after it: an alignment point,
// kept like a field's column.
struct TabStop {
    int16_t row;
    int16_t column;
};

// The place of the run counter (field 0); width 0 means none.
struct RunCounterPlace {
    int16_t column = 0;
    int16_t row = 0;
    int16_t width = 0;
};

struct Form {
    // What the command line and the script's option lines set.
    Settings settings;
    HistorySettings history_settings;
    // The field ring's sentinel: its next is the lowest-numbered field, its
    // prev the highest; linked to itself while the form has no fields.
    Field fields;
    LineNode screen_lines;    // one node per format line: the text of that screen row
    LineNode output_entries;  // one node per output line; its pieces hang from it
    RunCounterPlace run_counter;
    std::vector<TabStop> tab_stops;  // in the order of the format lines
    LineNode kill_list;  // texts cut or copied from fields, newest last
    KeyMaps keys;        // built in, rebound by the script
    // The property lines: the fields' names and checks.
    FieldPropertyList properties;

    // Filled while the script is read and used up by linking.
    PositionNode positions;     // the position tree's root (number -1); fields hang right of it
    FieldEntry definitions;     // one entry per defined field, in definition order
    FieldEntry no_history;      // option h with a number
    FieldEntry history_limits;  // option m with two numbers; the limit in kind

    Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    Field* first_field() { return fields.next; }
    const Field* first_field() const { return fields.next; }
    // The end of a walk along next from first_field().
    const Field* end() const { return &fields; }
};
