// The match invariants' food check, which looks at a slice of the field per
// frame: a lost item is still found within one sweep, wherever it sits.
#include "GameFixture.h"
#include "app/MatchInvariants.h"

namespace orb::test {

class MatchInvariantsTest : public GameFixture {
 protected:
  static bool Reported(const std::string& what) {
    for (const auto& v : RunStats::Violations()) {
      if (v.what == what) return true;
    }
    return false;
  }
};

TEST_F(MatchInvariantsTest, AHiddenItemMissingFromTheWaitingListIsFoundWithinOneSweep) {
  const std::string lost = "a hidden food item is not waiting in inActiveFoods";
  Build();
  gm_->StartGame();
  Frames(1);
  gm_->gameObject().AddComponent<MatchInvariants>();
  FarmManager& farm = *FarmManager::instance;
  ASSERT_GT(farm.foods.size(), 2 * MatchInvariants::kFoodSweepFrames);
  // Eaten items wait properly: a sweep finds nothing wrong.
  Frames(static_cast<int>(MatchInvariants::kFoodSweepFrames) + 1);
  ASSERT_FALSE(Reported(lost));
  // The first, a middle and the last item, each hidden behind the field's back.
  for (const size_t at : {size_t{0}, farm.foods.size() / 2, farm.foods.size() - 1}) {
    SCOPED_TRACE(at);
    RunStats::Reset();
    GameObject* item = farm.foods[at];
    std::erase(farm.inActiveFoods, item);
    item->SetActive(false);
    Frames(static_cast<int>(MatchInvariants::kFoodSweepFrames) + 1);
    EXPECT_TRUE(Reported(lost));
    farm.inActiveFoods.push_back(item);  // put right for the next case
  }
}

}  // namespace orb::test
