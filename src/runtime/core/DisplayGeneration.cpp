#include "runtime/core/DisplayGeneration.h"

#include <atomic>

namespace halvane::runtime {

namespace {
// Textures are updated from the event thread only, but the count is read by benchmarks on others.
std::atomic<std::uint64_t> changes{0};
}  // namespace

std::uint64_t DisplayGeneration::current() { return changes.load(std::memory_order_relaxed); }
void DisplayGeneration::mark() { changes.fetch_add(1, std::memory_order_relaxed); }

}  // namespace halvane::runtime
