#pragma once
// A hint to bring a cache line in before a walk reaches it. It changes no
// result: a null or stale pointer is harmless, nothing is read through it.
// On x86 it is an instruction of its own, since GCC drops __builtin_prefetch
// from some inlined loops.

namespace orb {

inline void PrefetchLine(const void* p) {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
  asm volatile("prefetcht0 (%0)" : : "r"(p));
#elif defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}

// Every line of the bytes [p, p + bytes).
inline void PrefetchBytes(const void* p, unsigned bytes) {
  const char* at = static_cast<const char*>(p);
  for (unsigned offset = 0; offset < bytes; offset += 64) PrefetchLine(at + offset);
  if (bytes > 0) PrefetchLine(at + bytes - 1);
}

}  // namespace orb
