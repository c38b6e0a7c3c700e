// The physics layer keeps the contacts between static trigger circles (food
// and the other arena items) and blobs itself rather than as Box2D contacts.
// The game's outcomes depend on the order contacts are handed out in, so both
// ways are run side by side over whole matches of several sizes: the same
// contacts must come out, step by step and in the same order, and the same
// match must follow.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "platform/physics/Physics.h"
#include "support/MatchScenario.h"

namespace orb::test {
namespace {

struct Played {
  std::vector<DispatchedContact> contacts;
  MatchOutcome outcome;
};

Played Play(int scale, float seconds, bool ownTriggerContacts) {
  HeadlessGame game({.seed = 5, .inputSystem = false});
  PhysicsSettings settings = game.physics().Settings();
  settings.ownTriggerContacts = ownTriggerContacts;
  game.physics().SetSettings(settings);
  Played run;
  game.physics().SetDispatchObserver([&run](const DispatchedContact& c) { run.contacts.push_back(c); });
  StartMatchScenario(game, {.seed = 5, .scale = scale, .checkInvariants = false, .arenaCloses = scale == 1});
  game.Seconds(seconds);
  game.physics().SetDispatchObserver(nullptr);
  run.outcome = CurrentOutcome();
  return run;
}

struct Size {
  const char* name;
  int scale;
  float seconds;
};

class TriggerContacts : public ::testing::TestWithParam<Size> {};

TEST_P(TriggerContacts, KeptByTheLayerTheyComeOutAsFromBox2DAndTheMatchIsTheSame) {
  const Size size = GetParam();
  const Played box2d = Play(size.scale, size.seconds, false);
  const Played own = Play(size.scale, size.seconds, true);

  // The runs are worth comparing: items were eaten, and often several in one
  // step, where the order decides which blob eats and where items come back.
  std::map<long, int> entersPerStep;
  for (const DispatchedContact& c : box2d.contacts) {
    if (c.kind == DispatchedContact::Kind::TriggerEnter) ++entersPerStep[c.step];
  }
  int crowdedSteps = 0;
  for (const auto& [step, n] : entersPerStep) crowdedSteps += n >= 2;
  EXPECT_GT(entersPerStep.size(), 20u);
  EXPECT_GT(crowdedSteps, 5);

  ASSERT_EQ(own.contacts.size(), box2d.contacts.size());
  for (size_t i = 0; i < own.contacts.size(); ++i) {
    const DispatchedContact& x = box2d.contacts[i];
    const DispatchedContact& y = own.contacts[i];
    ASSERT_EQ(x, y) << "contact " << i << " of step " << x.step << ": kind " << static_cast<int>(x.kind) << " "
                    << x.a << "-" << x.b << " from Box2D, kind " << static_cast<int>(y.kind) << " " << y.a << "-"
                    << y.b << " kept by the layer";
  }
  EXPECT_EQ(own.outcome.counters, box2d.outcome.counters);
  EXPECT_EQ(own.outcome.masses, box2d.outcome.masses);
  ASSERT_EQ(own.outcome.positions.size(), box2d.outcome.positions.size());
  EXPECT_EQ(0, std::memcmp(own.outcome.positions.data(), box2d.outcome.positions.data(),
                           own.outcome.positions.size() * sizeof(float)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TriggerContacts,
                         ::testing::Values(Size{"Shipped", 1, 60.0f}, Size{"Sixteen", 16, 12.0f},
                                           Size{"Crowd", kCrowd, 12.0f}),
                         [](const ::testing::TestParamInfo<Size>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orb::test
