// The resets of the global state. Every module that holds global state
// registers the function that puts it back as at program start, with a
// registration object at namespace scope in its own source file (which is
// linked whenever the module is); reset_global_state runs them all, so that
// tests start afresh and a new module cannot be left out.
#pragma once

#include <string>
#include <vector>

// Resets run stage by stage, the upper layers first; last of all the heap's
// accounting, once the other resets have given their blocks back. Within a
// stage the order is not fixed, so no reset may depend on another of its
// stage.
enum class ResetStage { driver, editing, script, model, errors, text, platform, heap_accounting };

struct StateReset {
    StateReset(const char* name, ResetStage stage, void (*reset)());
};

void run_state_resets();

// The names of the registered resets, in the order they run.
std::vector<std::string> state_reset_names();
