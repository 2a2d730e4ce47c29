// A heap of bounded size for everything the form model allocates, so that
// running short of memory is real and testable on a machine that overcommits.
// The limit defaults to 64 MiB and is set by ZARVELHEAP (bytes, or K / M).
#pragma once

#include <cstddef>

void heap_set_limit(std::size_t bytes);
// Reads ZARVELHEAP; an unset or unreadable value keeps the default.
void heap_limit_from_environment();
// Returns a block of at least `size` bytes, or nullptr when the limit would
// be passed. Blocks are zero-filled.
void* heap_alloc(std::size_t size);
void heap_free(void* block);
// Whether a block of `size` bytes could be allocated now.
bool heap_can_alloc(std::size_t size);
std::size_t heap_in_use();
// The most bytes the heap gives in all.
std::size_t heap_limit_bytes();
// Frees nothing; forgets the accounting (for tests that reset the world).
void heap_reset_accounting();
// Frees every block still held (the reset of the whole global state, once
// nothing refers to them any more).
void heap_release_all();
