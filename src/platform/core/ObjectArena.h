#pragma once
// Where scene objects and components live: large blocks the system is asked
// to back with huge pages, carved into size classes with a free list each.
//
// A big arena's frame walks thousands of objects and their components spread
// over tens of megabytes; with 4 KB pages nearly every blob's parts cost
// their own address translations, and the translation cache covers a few
// megabytes only. The same objects in 2 MB pages need a few dozen entries.
//
// Memory freed here is kept for later objects of the same size class and is
// not handed back while the process runs. Sizes above kMaxBytes and
// over-aligned types go to the global allocator. Under AddressSanitizer
// everything goes to the global allocator, which then checks every use.
#include <cstddef>

namespace orb::object_arena {

inline constexpr std::size_t kMaxBytes = 4096;
inline constexpr std::size_t kGranule = 16;  // every block is aligned to this

void* Allocate(std::size_t bytes);
void Release(void* block, std::size_t bytes) noexcept;

// What the arena holds, for tests and reports.
struct Usage {
  std::size_t reservedBytes = 0;  // blocks taken from the system
  std::size_t liveBytes = 0;      // handed out and not released (rounded to size classes)
  bool hugePagesAsked = false;    // the system was asked to back the blocks with huge pages
};
Usage CurrentUsage();

// True when objects come from the arena (false under AddressSanitizer).
bool Enabled();

}  // namespace orb::object_arena
