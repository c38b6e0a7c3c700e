// The timer manager's rules: keys, deferred removal, one firing per frame.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "timers/TimerMgr.h"

namespace orb {
namespace {

class TimerMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TimerMgr& t = TimerMgr::Instance();
    // Deletion must come before the Update: timers left by an earlier test hold references to its
    // locals, and a marked timer is dropped without firing.
    t.DeleteAllTimer();
    t.Update();  // the manager is process-wide: start each test empty
    ticker = &engine.CreateObject("AdAndMusic").AddComponent<TimerRunCode>();
  }
  void Frame(float dt = 0.5f) { engine.RunFrame(dt); }
  TimerMgr& timers = TimerMgr::Instance();
  // The cap of 1 s lets the 0.5 s test frames through at full length.
  Engine engine{EngineConfig{.maxDeltaTime = 1.0f}};
  TimerRunCode* ticker = nullptr;
};

TEST_F(TimerMgrTest, AKeyIsTakenOnceAndTheFirstTimerStays) {
  int first = 0, second = 0;
  EXPECT_TRUE(timers.OneShot("a", 0.5f, [&] { ++first; }));
  EXPECT_FALSE(timers.Repeated("a", 0.5f, [&] { ++second; }));
  Frame();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

TEST_F(TimerMgrTest, AOneShotFiresWhenTheAccumulatedTimeReachesItsDelayThenFreesItsKey) {
  int fired = 0;
  timers.OneShot("shot", 2.0f, [&] { ++fired; });
  // Halves add up exactly in binary floating point, so the fourth frame lands on 2.0 with no
  // rounding error.
  for (int i = 0; i < 3; ++i) Frame(0.5f);  // 1.5 s
  EXPECT_EQ(fired, 0);
  Frame(0.5f);  // reaches 2.0 exactly
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timers.HasKey("shot"));
  // No further frame is needed: the update that fired the timer also released its key.
  EXPECT_TRUE(timers.OneShot("shot", 1.0f, [] {}));
}

TEST_F(TimerMgrTest, ADeletedKeyStaysTakenUntilTheEndOfTheNextUpdate) {
  int fired = 0;
  timers.Repeated("ShowCustomAd30s", 30.0f, [&] { ++fired; });
  EXPECT_TRUE(timers.DeleteTimer("ShowCustomAd30s"));
  EXPECT_FALSE(timers.Repeated("ShowCustomAd30s", 30.0f, [] {}));
  EXPECT_TRUE(timers.DeleteTimer("ShowCustomAd30s"));  // present, though dead
  // Deletion only marks the timer; this frame's update removes it, and only then can the key be
  // taken again.
  Frame();
  EXPECT_TRUE(timers.Repeated("ShowCustomAd30s", 30.0f, [] {}));
  EXPECT_EQ(fired, 0);
}

TEST_F(TimerMgrTest, DeletingNothing) {
  EXPECT_FALSE(timers.DeleteAllTimer());
  EXPECT_FALSE(timers.DeleteTimer("missing"));
  EXPECT_EQ(timers.Count(), 0u);
}

TEST_F(TimerMgrTest, FiresAtMostOncePerFrameAndDropsTheOvershoot) {
  int tiny = 0, zero = 0, period = 0;
  timers.Repeated("tiny", 0.01f, [&] { ++tiny; });
  timers.Repeated("zero", 0.0f, [&] { ++zero; });
  timers.Repeated("period", 0.4f, [&] { ++period; });
  // These frames cover 2.0 s, which holds five periods of 0.4 s and 200 of 0.01 s, yet each timer
  // fires four times, once per frame.
  for (int i = 0; i < 4; ++i) Frame(0.5f);
  EXPECT_EQ(tiny, 4);
  EXPECT_EQ(zero, 4);
  EXPECT_EQ(period, 4);  // 0.5 s frames: every frame fires, the 0.1 s overshoot is lost
}

TEST_F(TimerMgrTest, AnActionMayDeleteAnyTimerItselfIncluded) {
  int self = 0, other = 0;
  // This timer has to be visited before zz-other for the last check on that one to hold; it comes
  // first both by insertion and by key order.
  timers.Repeated("self", 0.0f, [&] {
    ++self;
    timers.DeleteTimer("self");
    timers.DeleteTimer("zz-other");
  });
  timers.Repeated("zz-other", 0.0f, [&] { ++other; });
  Frame();
  Frame();
  EXPECT_EQ(self, 1);
  EXPECT_EQ(other, 0);  // marked before its turn in the same pass
  EXPECT_FALSE(timers.HasKey("self"));
  EXPECT_FALSE(timers.HasKey("zz-other"));
}

TEST_F(TimerMgrTest, ATimerAddedByAnActionStartsCountingNextFrame) {
  int added = 0;
  // With no delay, b would fire at once if the running pass picked it up, so a count of zero after
  // the first frame shows that it waits.
  timers.OneShot("a", 0.0f, [&] { timers.Repeated("b", 0.0f, [&] { ++added; }); });
  Frame();
  EXPECT_EQ(added, 0);
  EXPECT_TRUE(timers.HasKey("b"));
  Frame();
  EXPECT_EQ(added, 1);
}

TEST_F(TimerMgrTest, TimeOnlyAdvancesWhileTheTickerIsActive) {
  int fired = 0;
  timers.OneShot("t", 1.0f, [&] { ++fired; });
  ticker->gameObject().SetActive(false);
  // Four frames make 2.0 s, twice the delay, but none of it counts while the ticker's object is
  // inactive.
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(fired, 0);
  ticker->gameObject().SetActive(true);
  // Two active frames of 0.5 s supply the whole 1.0 s delay.
  Frame();
  Frame();
  EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace orb
