// Shared by the fuzz targets: splitting one input into named files, and
// running a piece of the program with its output captured and its ending
// (ProgramExit) caught, as main would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "errors/error_report.h"
#include "platform/streams.h"

namespace fuzz {

// The input is the main script, then files each begun by a line "%%%% name"
// (the name up to the line end). The first file is named `first`.
inline std::map<std::string, std::string> carve_files(const uint8_t* data, std::size_t size,
                                                      const std::string& first) {
    std::map<std::string, std::string> files;
    std::string* current = &files[first];
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    while (p < end) {
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* next = eol ? eol + 1 : end;
        std::string line(p, next);
        if (line.compare(0, 5, "%%%% ") == 0) {
            current = &files[line.substr(5, (eol ? eol : end) - p - 5)];
        } else {
            *current += line;
        }
        p = next;
    }
    return files;
}

// Runs `body` with the screen, the messages and standard output captured
// (and thrown away); returns the status of a ProgramExit, or -1.
template <typename Body>
int run_captured(Body body) {
    screen_stream().capture_begin();
    message_stream().capture_begin();
    std_output().capture_begin();
    int status = -1;
    try {
        body();
    } catch (const ProgramExit& e) {
        status = e.status;
    }
    screen_stream().capture_take();
    message_stream().capture_take();
    std_output().capture_take();
    return status;
}

}  // namespace fuzz
