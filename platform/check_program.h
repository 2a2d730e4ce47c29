// Running a program that judges a value: started without a shell, its
// words as given, nothing on its standard input, its standard output
// dropped and the first line of its standard error kept. It gets a bounded
// time; past it the program is killed.
#pragma once

#include <string>
#include <vector>

struct CheckRun {
    enum Kind {
        EXITED,       // number: its exit status
        SIGNALED,     // number: the signal that ended it
        NOT_STARTED,  // number: the errno value of the failed start
        TIMED_OUT,    // it was still running when the time was up, and was killed
    } kind;
    int number;
    std::string first_line;  // of its standard error, as it wrote it (the locale's encoding)
};

// Runs words[0] (searched along PATH when it holds no slash) with the other
// words as arguments, for at most timeout_ms.
CheckRun run_check_program(const std::vector<std::string>& words, int timeout_ms);
