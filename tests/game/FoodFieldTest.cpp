// The food field: one-time creation, recycling checks, spacing, XpFood.
#include "GameFixture.h"
#include "arena/XpFood.h"

namespace orb::test {

// Runs the food field inside a headless match. Each test builds the scene and starts a match, then
// sets item or blob state by hand and either lets simulated time pass or calls a FarmManager check
// directly. ClearArena also cancels the farm's pending calls, so tests that wait for a timed check
// call Initialize again afterwards. Changes to the scene data have to come before Build.
class FoodField : public GameFixture {
 protected:
  FarmManager& Farm() { return *FarmManager::instance; }
  // The margin shrinks all four sides, and the upper bounds are exclusive. With a range of 0 to 30
  // and a margin of 12, a coordinate of 12 passes and 18 fails.
  bool Inside(const GameObject& item, float margin) {
    const glm::vec3 p = item.transform.Position();
    return p.x >= gm_->areaRangeX[0] + margin && p.x < gm_->areaRangeX[1] - margin &&
           p.y >= gm_->areaRangeY[0] + margin && p.y < gm_->areaRangeY[1] - margin;
  }
};

TEST_F(FoodField, ItemsAreCreatedOnceWithTheirNamesTagsAndPlaces) {
  Build();
  gm_->StartGame();
  FarmManager& farm = Farm();
  ASSERT_EQ(static_cast<int>(farm.foods.size()), data_.arena.foodCount);
  EXPECT_EQ(static_cast<int>(farm.megaFoods.size()), data_.arena.megaFoodCount);
  EXPECT_EQ(static_cast<int>(farm.ghostBonuses.size()), data_.arena.ghostBonusCount);
  EXPECT_EQ(static_cast<int>(farm.portals.size()), data_.arena.portalCount);
  for (const GameObject* f : farm.foods) {
    EXPECT_EQ(f->name, "Food");
    EXPECT_EQ(f->tag, "Food");
    EXPECT_EQ(f->Parent(), &farm.gameObject());
    EXPECT_TRUE(Inside(*f, 0.0f));
  }
  for (const GameObject* m : farm.megaFoods) EXPECT_TRUE(Inside(*m, FarmManager::kInnerMargin));
  // Starting j below i compares each pair once and never an item with itself.
  for (size_t i = 0; i < farm.ghostBonuses.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      EXPECT_GE(glm::distance(farm.ghostBonuses[i]->transform.localPosition(), farm.ghostBonuses[j]->transform.localPosition()),
                static_cast<float>(farm.ghostBonusRange));
    }
  }
  for (size_t i = 0; i < farm.portals.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      EXPECT_GE(glm::distance(farm.portals[i]->transform.localPosition(), farm.portals[j]->transform.localPosition()),
                FarmManager::kPortalSpacing);
    }
  }
  // A second match reuses the items and only restarts the checks.
  gm_->StartGame();
  EXPECT_EQ(static_cast<int>(farm.foods.size()), data_.arena.foodCount);
  // Counting the children catches duplicates that the lists alone could miss, such as a list
  // refilled while its old items stay in the scene.
  EXPECT_EQ(farm.gameObject().Children().size(),
            static_cast<size_t>(data_.arena.foodCount + data_.arena.megaFoodCount + data_.arena.ghostBonusCount +
                                data_.arena.portalCount));
  EXPECT_TRUE(farm.IsInvoking("CheckFoods"));
  EXPECT_TRUE(farm.IsInvoking("CheckMegaFoods"));
  EXPECT_TRUE(farm.IsInvoking("CheckGhostBonuses"));
}

TEST_F(FoodField, EatenFoodReturnsAtTheNextFoodCheck) {
  Build();
  gm_->StartGame();
  ClearArena();
  Farm().Initialize();  // the checks again, from now
  GameObject& food = *Farm().foods[10];
  PlayerController& ai = Ai(1);
  Place(ai, {0.0f, 0.0f}, 20);
  // Calling the handler directly eats the item without a physics step, so no time passes between
  // Initialize and the meal.
  ai.OnTriggerEnter(*food.GetComponent<Collider>());
  ASSERT_FALSE(food.activeSelf());
  // The two waits bracket the return between 5.9 and 6.1 s after Initialize.
  Seconds(5.9f);
  EXPECT_FALSE(food.activeSelf());
  Seconds(0.2f);
  EXPECT_TRUE(food.activeSelf());
  EXPECT_TRUE(Farm().inActiveFoods.empty());
  EXPECT_TRUE(Inside(food, 0.0f));
}

TEST_F(FoodField, HiddenMegaFoodComesBackWithinFortySeconds) {
  Build();
  gm_->StartGame();
  ClearArena();  // nobody eats it again
  Farm().Initialize();
  // ClearArena hid this item; it was not eaten.
  GameObject& mega = *Farm().megaFoods[0];
  Seconds(40.0f);
  EXPECT_TRUE(mega.activeSelf());
  EXPECT_TRUE(Inside(mega, FarmManager::kInnerMargin));
}

TEST_F(FoodField, ZeroGhostBonusesAndPortalsCreateNoneAndTheirChecksDoNothing) {
  data_.arena.ghostBonusCount = 0;
  data_.arena.portalCount = 0;
  Build();
  gm_->StartGame();
  EXPECT_TRUE(Farm().ghostBonuses.empty());
  EXPECT_TRUE(Farm().portals.empty());
  // Called by hand, since the checks must also cope with empty lists.
  Farm().CheckGhostBonuses();
  Farm().ChangePortalPositions();
  EXPECT_TRUE(Farm().ghostBonuses.empty());
}

TEST_F(FoodField, GhostBonusStaysHiddenWhenEveryTriedSpotHasABlobNearby) {
  Build();
  gm_->StartGame();
  ClearArena();
  // A tiny inner area, [12, 18) in both axes, covered by one blob.
  gm_->areaRangeX = {0, 30};
  gm_->areaRangeY = {0, 30};
  // With no spacing demanded between bonuses, only the blob is left to rule out a spot.
  Farm().ghostBonusRange = 0;
  for (GameObject* b : Farm().ghostBonuses) b->SetActive(true);
  GameObject& bonus = *Farm().ghostBonuses[0];
  bonus.SetActive(false);
  // From the centre, the farthest corner of the inner area is about 4.2 units away.
  Place(Ai(1), {15.0f, 15.0f}, 10);
  Frames(1);
  Farm().CheckGhostBonuses();
  EXPECT_FALSE(bonus.activeSelf());
  Ai(1).gameObject().SetActive(false);
  Frames(1);
  // The same call now succeeds with only the blob gone, which shows that the blob caused the first
  // refusal.
  Farm().CheckGhostBonuses();
  EXPECT_TRUE(bonus.activeSelf());
}

TEST_F(FoodField, RespawnedGhostBonusKeepsItsDistanceFromItsOldSpot) {
  Build();
  gm_->StartGame();
  ClearArena();
  // Each round measures from the spot the previous round chose, so one lucky placement cannot pass
  // the test.
  for (int round = 0; round < 20; ++round) {
    GameObject& bonus = *Farm().ghostBonuses[0];
    const glm::vec3 old = bonus.transform.localPosition();
    bonus.SetActive(false);
    Farm().CheckGhostBonuses();
    ASSERT_TRUE(bonus.activeSelf());
    EXPECT_GE(glm::distance(bonus.transform.localPosition(), old), static_cast<float>(Farm().ghostBonusRange));
  }
}

TEST_F(FoodField, XpFoodEnablesItsColliderAfterNineTenthsOfASecond) {
  Build();
  gm_->StartGame();
  GameObject& food = *Farm().foods[0];
  XpFood* xp = food.GetComponent<XpFood>();
  ASSERT_NE(xp, nullptr);
  Collider& collider = *xp->thisCollider;
  // Created disabled; a hide within 0.9 s cancels the pending switch.
  EXPECT_FALSE(collider.enabled());
  Seconds(0.5f);
  food.SetActive(false);
  // 1.5 s have now passed since the start, well beyond 0.9 s, so a switch that survived the hiding
  // would show here.
  Seconds(1.0f);
  EXPECT_FALSE(collider.enabled());
  food.SetActive(true);
  // Showing the item starts a full new wait. Had the remaining 0.4 s been resumed, the collider
  // would already be on at 0.8 s.
  Seconds(0.8f);
  EXPECT_FALSE(collider.enabled());
  Seconds(0.2f);
  EXPECT_TRUE(collider.enabled());
}

TEST_F(FoodField, XpFoodOutsideTheBoundsIsPulledInsideStrictly) {
  Build();
  gm_->StartGame();
  struct Case {
    glm::vec2 at, expected;
  };
  const float lo = static_cast<float>(gm_->areaRangeX[0]);
  const float hi = static_cast<float>(gm_->areaRangeX[1]);
  // Each axis is corrected on its own, landing 2 units inside the bound it crossed. The y values
  // use the x range's upper bound, so the cases rely on both ranges sharing it.
  const Case cases[] = {
      {{lo - 5.0f, 0.0f}, {lo + 2.0f, 0.0f}},
      {{hi + 5.0f, hi + 1.0f}, {hi - 2.0f, hi - 2.0f}},
      {{lo, hi}, {lo, hi}},  // exactly on a bound: stays
  };
  XpFood& xp = *Farm().foods[0]->GetComponent<XpFood>();
  for (const Case& c : cases) {
    xp.transform().SetLocalPosition(glm::vec3(c.at, 0.0f));
    // The pull happens in this call, so no case has to wait for the timer.
    xp.EnableCollider();
    EXPECT_EQ(glm::vec2(xp.transform().localPosition()), c.expected);
  }
}

}  // namespace orb::test
