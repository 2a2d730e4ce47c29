// Descriptors 0, 1 and 2 belong to the standard streams. When the program is
// started with one of them closed, the next file or pipe it opens would take
// that number and be read or written as the stream: each closed one gets a
// stand-in on /dev/null before anything else is opened.
#pragma once

// Returns which were closed: bit 0 for standard input, 1 for output, 2 for
// error.
unsigned open_closed_standard_descriptors();
