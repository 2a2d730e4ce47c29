// From a manual page file to what it says about its command: read (and
// uncompressed), taken into UTF-8, parsed with its .so includes (found
// under the page's manual directory), and its options extracted.
#pragma once

#include <string>

#include "manual/page_options.h"

struct PageReading {
    bool read = false;        // false: the file could not be read (error_value says why)
    int error_value = 0;
    bool damaged = false;     // compressed data cut short: what came before it was used
    bool cut = false;         // longer than the bound: its beginning was used
    bool include_loop = false;  // a .so chain that went round was cut
    PageOptions options;
};

PageReading read_manual_page(const std::string& path, const std::string& command);
// The same for a page's text held in memory (its includes under `root`).
PageReading read_manual_text(const std::string& bytes, const std::string& root, const std::string& command);
