// One command line as the next run would send it, for those who show it
// before the run (the command preview).
#pragma once

#include <string>
#include <vector>

struct BuiltLine {
    std::string text;
    bool refused;  // the run would refuse it: `text` says why
};
