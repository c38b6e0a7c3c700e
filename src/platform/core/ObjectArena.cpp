/*
 * Hands out small blocks by size class, trying the class's free list first and otherwise cutting
 * the next piece off the current 2 MB block. A released piece goes to the front of its list, so
 * the latest one freed is the next reused. One mutex guards the lists, the cursor and the totals.
 * Requests above kMaxBytes, and everything when the arena is disabled, go to the global allocator
 * instead.
 */
#include "platform/core/ObjectArena.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orb::object_arena {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kEnabled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kEnabled = false;
#else
constexpr bool kEnabled = true;
#endif
#else
constexpr bool kEnabled = true;
#endif

// One huge page: blocks are reserved at this size and alignment.
constexpr std::size_t kBlockBytes = std::size_t{2} << 20;
constexpr std::size_t kClasses = kMaxBytes / kGranule + 1;

// Rounds up to whole granules: 40 bytes give (40 + 15) / 16 = 3, a 48-byte piece.
std::size_t ClassOf(std::size_t bytes) { return (bytes + kGranule - 1) / kGranule; }

// Never destroyed: objects may be freed during static destruction.
class Arena {
 public:
  void* Allocate(std::size_t bytes) {
    const std::size_t c = ClassOf(bytes == 0 ? 1 : bytes);
    const std::lock_guard lock(mutex_);
    live_ += c * kGranule;
    if (FreeBlock* head = free_[c]) {
      free_[c] = head->next;
      return head;
    }
    const std::size_t size = c * kGranule;
    // Before the first block both pointers are null, so the room is 0 and this reserves.
    if (static_cast<std::size_t>(end_ - cursor_) < size) Reserve();
    void* block = cursor_;
    cursor_ += size;
    return block;
  }

  // bytes must fall in the class used at allocation, or the piece joins a list of another size and
  // live_ drifts.
  void Release(void* block, std::size_t bytes) noexcept {
    const std::size_t c = ClassOf(bytes == 0 ? 1 : bytes);
    const std::lock_guard lock(mutex_);
    live_ -= c * kGranule;
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = free_[c];
    free_[c] = freed;
  }

  Usage Current() {
    const std::lock_guard lock(mutex_);
    return Usage{reserved_, live_, hugePages_};
  }

 private:
  // The link lies in the freed piece itself; the smallest piece, 16 bytes, has room for it.
  struct FreeBlock {
    FreeBlock* next;
  };

  // A fresh block, aligned to its size so that it can be one huge page; the
  // rest of the previous block (less than one object) is left unused.
  void Reserve() {
    void* block = nullptr;
#if defined(__linux__)
    void* span = ::mmap(nullptr, 2 * kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (span == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(span);
    // A span of twice the size always contains one aligned block. With start at 3 MB, aligned is 4
    // MB: the first 1 MB and the tail from 6 to 7 MB are unmapped.
    const uintptr_t aligned = (start + kBlockBytes - 1) & ~(kBlockBytes - 1);
    if (aligned > start) ::munmap(span, aligned - start);
    const uintptr_t tail = aligned + kBlockBytes;
    if (tail < start + 2 * kBlockBytes) ::munmap(reinterpret_cast<void*>(tail), start + 2 * kBlockBytes - tail);
    block = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
    // Only a hint: without huge pages the arena works as before.
    if (::madvise(block, kBlockBytes, MADV_HUGEPAGE) == 0) hugePages_ = true;
#endif
#else
    block = ::operator new(kBlockBytes, std::align_val_t{kBlockBytes});
#endif
    cursor_ = static_cast<char*>(block);
    end_ = cursor_ + kBlockBytes;
    reserved_ += kBlockBytes;
  }

  std::mutex mutex_;
  std::array<FreeBlock*, kClasses> free_{};
  char* cursor_ = nullptr;
  char* end_ = nullptr;
  std::size_t reserved_ = 0;
  std::size_t live_ = 0;
  bool hugePages_ = false;
};

Arena& TheArena() {
  static Arena* arena = new Arena();
  return *arena;
}

}  // namespace

bool Enabled() { return kEnabled; }

void* Allocate(std::size_t bytes) {
  if (!kEnabled || bytes > kMaxBytes) return ::operator new(bytes);
  return TheArena().Allocate(bytes);
}

void Release(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  // The same test as in Allocate, so a block returns to the allocator it came from.
  if (!kEnabled || bytes > kMaxBytes) {
    ::operator delete(block);
    return;
  }
  TheArena().Release(block, bytes);
}

Usage CurrentUsage() { return kEnabled ? TheArena().Current() : Usage{}; }

}  // namespace orb::object_arena
