// Running a program, not through a shell, for what it writes: no terminal
// on its standard input (an empty pipe), its standard output and error
// read together up to a bound, and killed when it takes too long.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ChildOutput {
    bool started = false;   // false: it could not be run (error says why)
    int error = 0;
    std::string output;     // what it wrote, at most the bound
    bool timed_out = false; // killed when the time was up
    int status = -1;        // exit status, or -1 after a signal
};

// Runs words[0] (looked up along PATH) with the words as its arguments.
ChildOutput run_for_output(const std::vector<std::string>& words, int timeout_ms, std::size_t bound);
