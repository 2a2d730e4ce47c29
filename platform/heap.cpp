#include "platform/heap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/state_reset.h"
#include "platform/system.h"

namespace {

constexpr std::size_t DEFAULT_LIMIT = std::size_t{64} << 20;
// Every block carries its size in front, so that freeing returns it. The
// charge counts that much; the links that keep every block on one list (so
// that a reset can give them all back) lie in front of it, uncounted.
constexpr std::size_t HEADER = alignof(std::max_align_t);
constexpr std::size_t PREFIX = 2 * alignof(std::max_align_t);

struct Links {
    Links* prev;
    Links* next;
};
static_assert(sizeof(Links) + sizeof(std::size_t) <= PREFIX);
Links live = {&live, &live};

std::size_t heap_limit = DEFAULT_LIMIT;
std::size_t heap_used = 0;

std::size_t charge(std::size_t size) { return size + HEADER; }

}  // namespace

void heap_set_limit(std::size_t bytes) { heap_limit = bytes; }

void heap_limit_from_environment() {
    const char* text = env_get("ZARVELHEAP");
    if (!text || !*text) return;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text) return;
    if (*end == 'K' || *end == 'k') {
        value <<= 10;
        ++end;
    } else if (*end == 'M' || *end == 'm') {
        value <<= 20;
        ++end;
    }
    if (*end != '\0') return;
    heap_limit = static_cast<std::size_t>(value);
}

bool heap_can_alloc(std::size_t size) {
    return heap_used <= heap_limit && size <= heap_limit && charge(size) <= heap_limit - heap_used;
}

void* heap_alloc(std::size_t size) {
    if (!heap_can_alloc(size)) return nullptr;
    auto* raw = static_cast<unsigned char*>(std::calloc(1, size + PREFIX));
    if (!raw) return nullptr;
    auto* links = reinterpret_cast<Links*>(raw);
    *links = {live.prev, &live};
    live.prev->next = links;
    live.prev = links;
    std::memcpy(raw + PREFIX - sizeof size, &size, sizeof size);
    heap_used += charge(size);
    return raw + PREFIX;
}

void heap_free(void* block) {
    if (!block) return;
    unsigned char* raw = static_cast<unsigned char*>(block) - PREFIX;
    std::size_t size;
    std::memcpy(&size, raw + PREFIX - sizeof size, sizeof size);
    // Blocks from before a reset of the accounting were not counted since.
    heap_used -= charge(size) <= heap_used ? charge(size) : heap_used;
    auto* links = reinterpret_cast<Links*>(raw);
    links->prev->next = links->next;
    links->next->prev = links->prev;
    std::free(raw);
}

std::size_t heap_in_use() { return heap_used; }

std::size_t heap_limit_bytes() { return heap_limit; }

void heap_release_all() {
    while (live.next != &live) {
        Links* block = live.next;
        live.next = block->next;
        std::free(block);
    }
    live.prev = &live;
    heap_used = 0;
}

void heap_reset_accounting() {
    heap_used = 0;
    heap_limit = DEFAULT_LIMIT;
}
// Last of all resets: whatever the others left allocated is given back.
void heap_reset() {
    heap_release_all();
    heap_reset_accounting();
}
static const StateReset state_reset{"heap", ResetStage::heap_accounting, heap_reset};
