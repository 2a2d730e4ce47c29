#include "platform/state_reset.h"

#include <algorithm>
#include <cstdlib>

namespace {

struct Entry {
    const char* name;
    ResetStage stage;
    void (*reset)();
};

// Filled while the program's static objects are made; zero-initialized
// before any of them, so the order in which the modules register is free.
constexpr int ENTRY_MAX = 64;
Entry entries[ENTRY_MAX];
int entry_count = 0;

// The entries in the order they run: by stage, and within a stage in the
// order of registration.
std::vector<Entry> in_order() {
    std::vector<Entry> list(entries, entries + entry_count);
    std::stable_sort(list.begin(), list.end(),
                     [](const Entry& a, const Entry& b) { return a.stage < b.stage; });
    return list;
}

}  // namespace

StateReset::StateReset(const char* name, ResetStage stage, void (*reset)()) {
    if (entry_count == ENTRY_MAX) std::abort();  // raise ENTRY_MAX
    entries[entry_count++] = Entry{name, stage, reset};
}

void run_state_resets() {
    for (const Entry& e : in_order()) e.reset();
}

std::vector<std::string> state_reset_names() {
    std::vector<std::string> names;
    for (const Entry& e : in_order()) names.emplace_back(e.name);
    return names;
}
