/*
 * While recording is on, the control points append their names to one shared string, which keeps
 * the order of the calls.
 */
#include "platform/input_method.h"

#include "platform/state_reset.h"

// No input method exists here; the calls are only recorded for tests.
namespace {
bool recording = false;
std::string record;

void note(const char* name) {
    if (!recording) return;
    record += name;
    record += ' ';
}
}  // namespace

void fep_begin() { note("begin"); }
void fep_on() { note("on"); }
void fep_off() { note("off"); }
void fep_end() { note("end"); }

void fep_record(bool on) {
    recording = on;
    // Switching either way empties the record, so it has to be taken before recording is turned
    // off.
    record.clear();
}
static void reset_input_method_record() { fep_record(false); }
static const StateReset state_reset{"input method", ResetStage::platform, reset_input_method_record};

std::string fep_take_record() {
    std::string taken;
    taken.swap(record);
    return taken;
}
