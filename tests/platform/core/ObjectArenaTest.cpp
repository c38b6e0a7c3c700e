// The object arena: blocks never overlap, freed ones are reused by size
// class, and objects and components of every size and alignment use it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/ObjectArena.h"

namespace orb {
namespace {

struct Block {
  unsigned char* at;
  std::size_t bytes;
  unsigned char fill;
};

bool Intact(const Block& b) {
  for (std::size_t i = 0; i < b.bytes; ++i) {
    if (b.at[i] != b.fill) return false;
  }
  return true;
}

// Mixed sizes (all classes and the global fall-back) taken and given back
// in random order: every block keeps what was written to it, and once warm
// the same work again takes no new memory from the system.
TEST(ObjectArena, BlocksKeepTheirContentsAndFreedOnesAreReused) {
  if (!object_arena::Enabled()) GTEST_SKIP() << "the global allocator serves under AddressSanitizer";
  std::uniform_int_distribution<std::size_t> size(1, object_arena::kMaxBytes + 200);
  std::vector<Block> live;
  const auto churn = [&] {
    std::mt19937 rng(7);
    for (int i = 0; i < 4000; ++i) {
      if (!live.empty() && rng() % 3 == 0) {
        const std::size_t k = rng() % live.size();
        ASSERT_TRUE(Intact(live[k])) << "block of " << live[k].bytes << " bytes was overwritten";
        object_arena::Release(live[k].at, live[k].bytes);
        live[k] = live.back();
        live.pop_back();
        continue;
      }
      const std::size_t n = size(rng);
      auto* p = static_cast<unsigned char*>(object_arena::Allocate(n));
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % object_arena::kGranule, 0u);
      const auto fill = static_cast<unsigned char>(rng());
      std::memset(p, fill, n);
      live.push_back({p, n, fill});
    }
    for (const Block& b : live) {
      ASSERT_TRUE(Intact(b));
      object_arena::Release(b.at, b.bytes);
    }
    live.clear();
  };
  const object_arena::Usage before = object_arena::CurrentUsage();
  churn();
  const object_arena::Usage warm = object_arena::CurrentUsage();
  EXPECT_EQ(warm.liveBytes, before.liveBytes);
  for (int round = 0; round < 5; ++round) churn();
  EXPECT_EQ(object_arena::CurrentUsage().reservedBytes, warm.reservedBytes);
  EXPECT_EQ(object_arena::CurrentUsage().liveBytes, before.liveBytes);
}

struct Small : Component {
  int value = 1;
};
struct Large : Component {
  char payload[6000] = {};
};
struct alignas(64) Aligned : Component {
  float lane[16] = {};
};

// Objects and components come from the arena and go back to it when the
// engine frees them; over-aligned components keep their alignment.
TEST(ObjectArena, ObjectsAndComponentsLiveThereAndGoBack) {
  if (!object_arena::Enabled()) GTEST_SKIP() << "the global allocator serves under AddressSanitizer";
  const std::size_t before = object_arena::CurrentUsage().liveBytes;
  {
    Engine engine;
    std::vector<GameObject*> objects;
    for (int i = 0; i < 300; ++i) {
      GameObject& o = engine.CreateObject("o");
      o.AddComponent<Small>();
      o.AddComponent<Large>();
      auto& aligned = o.AddComponent<Aligned>();
      EXPECT_EQ(reinterpret_cast<uintptr_t>(&aligned) % 64, 0u);
      objects.push_back(&o);
    }
    EXPECT_GE(object_arena::CurrentUsage().liveBytes, before + 300 * (sizeof(GameObject) + sizeof(Small)));
    for (GameObject* o : objects) engine.Destroy(*o);
    engine.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(object_arena::CurrentUsage().liveBytes, before);
  }
  EXPECT_EQ(object_arena::CurrentUsage().liveBytes, before);
}

}  // namespace
}  // namespace orb
