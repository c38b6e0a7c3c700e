// The caps of the effects in play: a busy arena does not pile one sound up.
#include <gtest/gtest.h>

#include "sound/Sound.h"

namespace orb::sound {

TEST(EffectLimiter, EachEffectStartsWithinItsCap) {
  EffectLimiter limiter;
  struct Step {
    Sfx sfx;
    double at;
    bool plays;
  };
  // Eat: two voices within 0.12 s, never closer than 0.05 s.
  const Step steps[] = {
      {Sfx::Eat, 0.00, true},  {Sfx::Eat, 0.01, false}, {Sfx::Eat, 0.06, true},
      {Sfx::Eat, 0.115, false},                           // two already within the window
      {Sfx::Eat, 0.13, true},                             // the first has left it
      {Sfx::Kill, 0.13, true}, {Sfx::Kill, 0.25, true},  // another effect keeps its own count
      {Sfx::Kill, 0.30, false},
      {Sfx::CountdownTick, 1.0, true}, {Sfx::CountdownTick, 2.0, true}, {Sfx::CountdownTick, 3.0, true},
  };
  for (const Step& s : steps) EXPECT_EQ(limiter.Allow(s.sfx, s.at), s.plays) << SfxName(s.sfx) << " at " << s.at;
}

TEST(EffectLimiter, AClockStartingAgainIsNotHeldBack) {
  EffectLimiter limiter;
  EXPECT_TRUE(limiter.Allow(Sfx::Death, 500.0));
  // A new scene's clock starts at 0: the old starts lie in its future.
  EXPECT_TRUE(limiter.Allow(Sfx::Death, 0.0));
  EXPECT_FALSE(limiter.Allow(Sfx::Death, 0.1));
  limiter.Reset();
  EXPECT_TRUE(limiter.Allow(Sfx::Death, 0.1));
}

}  // namespace orb::sound
