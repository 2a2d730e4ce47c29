// Answers files: any line is read or refused without harm, and any value a
// record file writes (a text of the form without line ends) is read back
// exactly as it was.
//
// Input: the bytes up to the first NUL are one line to read; the rest is a
// value to write as a record line and read back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/given_values.h"
#include "driver/run_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* nul = static_cast<const char*>(std::memchr(bytes, '\0', size));
    std::string line(bytes, nul ? static_cast<std::size_t>(nul - bytes) : size);
    std::string field, value;
    bool empty = false;
    parse_answer_line(line, field, value, empty);
    if (!nul) return 0;

    std::string given(nul + 1, size - line.size() - 1);
    for (char& c : given)
        if (c == '\n' || c == '\r' || c == '\0') c = ' ';
    std::string written = record_line("name", given);
    written.pop_back();  // its line end
    if (!parse_answer_line(written, field, value, empty) || empty || field != "name" || value != given) {
        std::fprintf(stderr, "answers: the record line\n%s\nreads back as %s=%s\n", written.c_str(), field.c_str(),
                     value.c_str());
        std::abort();
    }
    return 0;
}
