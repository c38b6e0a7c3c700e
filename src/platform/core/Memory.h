#pragma once
// Handing freed memory back to the system.

namespace orb {

// Gives the pages the allocator holds free back to the system (glibc:
// malloc_trim, 0.3-1 ms for the windowed game's heaps); a no-op elsewhere.
// Freed blocks stay resident until then, so a moment that frees much and
// then allocates much (the pictures of one screen for the next one's) holds
// both at once without it.
void ReturnFreedMemory();

}  // namespace orb
