// ReturnFreedMemory gives the allocator's free pages back to the system:
// blocks freed in the middle of the heap (not at its top, which the allocator
// trims on its own) stay resident until then.
#include "platform/core/Memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace orb {
namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// Resident bytes of this process (the second field of /proc/self/statm, in pages).
long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

TEST(Memory, FreedPagesInsideTheHeapGoBack) {
  constexpr size_t kBlock = size_t{16} << 10;  // below the mmap threshold: from the heap
  constexpr size_t kCount = 2048;              // 32 MB
  std::vector<char*> blocks;
  for (size_t i = 0; i < kCount; ++i) {
    blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
    std::memset(blocks.back(), 1, kBlock);
  }
  char* top = static_cast<char*>(std::malloc(kBlock));  // keeps the freed blocks off the heap's top
  std::memset(top, 1, kBlock);
  for (char* block : blocks) std::free(block);
  const long before = ResidentBytes();
  ReturnFreedMemory();
  const long after = ResidentBytes();
  std::free(top);
  EXPECT_GT(before - after, 24L << 20) << "resident " << before << " -> " << after << " bytes";
}
#endif

}  // namespace
}  // namespace orb
