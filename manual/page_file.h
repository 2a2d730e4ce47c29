// Reading a manual page file: plain, or compressed with gzip (one member or
// several), never more than a bound of text.
#pragma once

#include <cstddef>
#include <string>

// The most text a page may give; the rest is not read.
constexpr std::size_t PAGE_TEXT_BOUND = 16u * 1024 * 1024;

struct PageFile {
    bool opened = false;  // false: the file could not be read (errno_value says why)
    int errno_value = 0;
    std::string text;     // what could be read, at most PAGE_TEXT_BOUND bytes
    bool damaged = false; // compressed data cut short or corrupt: text is what came before
    bool cut = false;     // the page is longer than the bound: text is its beginning
};

// Reads the file at `path`; gzip data is recognised by its first bytes,
// whatever the name.
PageFile read_page_file(const std::string& path);
// Uncompresses gzip data held in memory, as read_page_file does.
PageFile inflate_page(const std::string& data);
