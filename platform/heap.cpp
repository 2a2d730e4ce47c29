#include "platform/heap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/state_reset.h"
#include "platform/system.h"

namespace {

constexpr std::size_t DEFAULT_LIMIT = std::size_t{64} << 20;
// Every block carries its size in front, so that freeing returns it.
constexpr std::size_t HEADER = alignof(std::max_align_t);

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
    auto* raw = static_cast<unsigned char*>(std::calloc(1, charge(size)));
    if (!raw) return nullptr;
    std::memcpy(raw, &size, sizeof size);
    heap_used += charge(size);
    return raw + HEADER;
}

void heap_free(void* block) {
    if (!block) return;
    unsigned char* raw = static_cast<unsigned char*>(block) - HEADER;
    std::size_t size;
    std::memcpy(&size, raw, sizeof size);
    // Blocks from before a reset of the accounting were not counted since.
    heap_used -= charge(size) <= heap_used ? charge(size) : heap_used;
    std::free(raw);
}

std::size_t heap_in_use() { return heap_used; }

void heap_reset_accounting() {
    heap_used = 0;
    heap_limit = DEFAULT_LIMIT;
}
static const StateReset state_reset{"heap accounting", ResetStage::heap_accounting, heap_reset_accounting};
