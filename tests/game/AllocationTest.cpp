// The per-frame and per-step paths of a blob allocate nothing: UpdateMe,
// Move, the contact rules and the mass rules run on fields and reused lists.
#include <atomic>
#include <cstdlib>
#include <new>

#include "GameFixture.h"

namespace {
std::atomic<long> gAllocations{0};
}

// The sanitizer build keeps its own allocator (it checks new against delete);
// allocations are counted in the plain build only.
#ifndef __SANITIZE_ADDRESS__
#define ORB_COUNT_ALLOCATIONS 1
void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace orb::test {

class Allocations : public GameFixture {};

TEST_F(Allocations, PlayerPerFrameCodeAllocatesNothing) {
#ifndef ORB_COUNT_ALLOCATIONS
  GTEST_SKIP() << "allocations are counted in the plain build";
#endif
  Build();
  gm_->StartGame();
  Frames(5);
  ClearArena();
  PlayerController& user = User();
  PlayerController& rival = Ai(1);
  Place(user, {0.0f, 0.0f}, 300);
  Place(rival, {100.0f, 0.0f}, 300);
  Frames(2);
  Collision touchRival;
  touchRival.gameObject = rival.characterTransform;
  touchRival.rigidbody = rival.rb;
  Collision touchUser;
  touchUser.gameObject = user.characterTransform;
  touchUser.rigidbody = user.rb;
  const long before = gAllocations.load();
  for (int i = 0; i < 200; ++i) {
    user.UpdateMe();
    user.Move(glm::vec3(0.3f, 0.0f, -0.7f));
    user.EatFood(1);
    user.EatFood(-1);
    user.OnCollisionStay(touchRival);  // the rival has the higher index: it resolves
    rival.OnCollisionStay(touchUser);  // equal masses: a bounce, no kill
  }
  EXPECT_EQ(gAllocations.load() - before, 0);
  EXPECT_TRUE(rival.gameObject().activeSelf());
}

// Timed calls once as many have been pending: registering, firing and
// cancelling them reuses the spent ones (an item put back schedules its
// collider, a hidden one cancels that).
TEST(TimedCallAllocations, OneShotsFiredAndCancelledAllocateNothingOnceWarm) {
#ifndef ORB_COUNT_ALLOCATIONS
  GTEST_SKIP() << "allocations are counted in the plain build";
#endif
  struct Probe : Component {};
  Engine engine;
  auto& probe = engine.CreateObject("probe").AddComponent<Probe>();
  int fired = 0;
  const auto round = [&] {
    for (int i = 0; i < 300; ++i) probe.Invoke("EnableCollider", 0.0f, [&fired] { ++fired; });
    for (int i = 0; i < 300; ++i) probe.Invoke("Dropped", 0.01f, [&fired] { fired += 1000; });
    probe.CancelInvoke("Dropped");
    engine.RunFrame(1.0f / 60.0f);
  };
  round();
  round();
  const long before = gAllocations.load();
  for (int i = 0; i < 5; ++i) round();
  EXPECT_EQ(gAllocations.load() - before, 0);
  EXPECT_EQ(fired, 7 * 300);
}

}  // namespace orb::test
