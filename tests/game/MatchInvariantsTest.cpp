// The match invariants: each check reports its broken state, within the
// frames the checks promise (the same frame, or one sweep for the checks that
// look at a slice per frame), and a healthy match reports nothing. A fault is
// put in by a component that runs just before the checks, so the game's own
// frame cannot mend it first.
#include <algorithm>
#include <functional>
#include <limits>

#include "GameFixture.h"
#include "app/MatchInvariants.h"
#include "hud/InGameUIManager.h"
#include "platform/ui/Graphic.h"

namespace orb::test {

namespace {

// Puts a fault in, every frame, right before the checks look.
class FaultInjector : public Component {
 public:
  std::function<void()> fault;
  void LateUpdate() override {
    if (fault) fault();
  }
};

struct FaultCase {
  const char* name;
  const char* what;  // the violation's text
  bool sliced;       // checked a slice of the blobs per frame: found within one sweep
  std::function<void(GameManager&)> fault;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }

// The AI blob the faults go to (any will do: the sliced checks' reach of
// every place is tried below).
PlayerController& Target(GameManager& gm) { return *gm.playerList.at(3); }

}  // namespace

class MatchInvariantsTest : public GameFixture {
 protected:
  static bool Reported(const std::string& what) {
    for (const auto& v : RunStats::Violations()) {
      if (v.what == what) return true;
    }
    return false;
  }

  // A running match with the injector, then the checks, on the managers' object.
  void StartCheckedMatch() {
    StartMatch();
    injector_ = &gm_->gameObject().AddComponent<FaultInjector>();
    gm_->gameObject().AddComponent<MatchInvariants>();
  }

  FaultInjector* injector_ = nullptr;
};

class EveryCheckFires : public MatchInvariantsTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(EveryCheckFires, WithinItsFrames) {
  const FaultCase& c = GetParam();
  StartCheckedMatch();
  // A healthy match first: a whole sweep of frames with nothing reported.
  Frames(static_cast<int>(MatchInvariants::kFoodSweepFrames) + 1);
  for (const auto& v : RunStats::Violations()) ADD_FAILURE() << "a healthy match reported: " << v.what;
  GameManager& gm = *gm_;
  injector_->fault = [&gm, &c] {
    Target(gm).isHaveShield = true;  // the blob under test stays in the match
    c.fault(gm);
  };
  const int frames = c.sliced ? static_cast<int>(MatchInvariants::kBlobSweepFrames) : 1;
  Frames(frames);
  EXPECT_TRUE(Reported(c.what)) << "not reported within " << frames << " frame(s)";
}

INSTANTIATE_TEST_SUITE_P(
    MatchInvariants, EveryCheckFires,
    ::testing::Values(
        FaultCase{"NegativeMass", "a blob has a negative mass", false, [](GameManager& gm) { Target(gm).currentMass = -1; }},
        FaultCase{"NegativeScore", "a blob has a negative score", true, [](GameManager& gm) { Target(gm).maxScore = -1; }},
        FaultCase{"TwoLeaders", "more than one blob is marked as the leader", false,
                  [](GameManager& gm) {
                    gm.playerList.at(1)->isFirst = true;
                    gm.playerList.at(2)->isFirst = true;
                  }},
        FaultCase{"GhostTimeOverflow", "a ghost has more time left than the ghost time", false,
                  [](GameManager& gm) {
                    PlayerController& p = Target(gm);
                    p.currentCharacterType = PlayerController::CharacterType::Ghost;
                    p.ghostTimer = p.ghostTime + 1.0f;
                  }},
        FaultCase{"GhostWithCrown", "a ghost wears the crown", true,
                  [](GameManager& gm) {
                    PlayerController& p = Target(gm);
                    p.currentCharacterType = PlayerController::CharacterType::Ghost;
                    p.ghostTimer = 0.0f;
                    p.crownRenderer->SetEnabled(true);
                  }},
        FaultCase{"OutsideTheWalls", "an active blob is outside the arena walls", false,
                  [](GameManager& gm) {
                    Target(gm).transform().SetPosition(glm::vec3(gm.areaRangeX[1] + 30.0f, 0.0f, 0.0f));
                  }},
        FaultCase{"ActiveButDead", "an active blob is marked dead", false, [](GameManager& gm) { Target(gm).isDeath = true; }},
        FaultCase{"NoBodyCollider", "an active blob has no body collider", true,
                  [](GameManager& gm) { Target(gm).thisCollider->SetEnabled(false); }},
        FaultCase{"DeadAiWithoutRebirth", "a dead AI blob has no rebirth pending", true,
                  [](GameManager& gm) {
                    PlayerController& p = Target(gm);
                    p.gameObject().SetActive(false);
                    p.CancelInvoke("AiSpawnAgain");
                  }},
        FaultCase{"CameraSizeZero", "the camera size is not a positive number", false,
                  [](GameManager& gm) { gm.mainCamera->orthographicSize = 0.0f; }},
        FaultCase{"CameraSizeNaN", "the camera size is not a positive number", false,
                  [](GameManager& gm) { gm.mainCamera->orthographicSize = std::numeric_limits<float>::quiet_NaN(); }},
        FaultCase{"FoodCountOff", "the food field lost or gained items", false,
                  [](GameManager&) {
                    FarmManager& farm = *FarmManager::instance;
                    farm.foodCount = static_cast<int32_t>(farm.foods.size()) + 1;
                  }},
        FaultCase{"ExitAndStatisticsOpen", "the exit question and the statistics panel are open together", false,
                  [](GameManager&) {
                    InGameUIManager& hud = *InGameUIManager::instance;
                    hud.exitPanel->SetActive(true);
                    hud.playerStatisticPanel->SetActive(true);
                  }},
        FaultCase{"StatisticsWhileAlive", "the statistics panel is open while the user's blob lives", false,
                  [](GameManager&) { InGameUIManager::instance->playerStatisticPanel->SetActive(true); }},
        FaultCase{"ScoreTextWrong", "the score text is not the user's mass", false,
                  [](GameManager& gm) {
                    InGameUIManager::instance->scoreText->text = std::to_string(gm.playerInGame->currentMass) + "0";
                  }},
        FaultCase{"UserRowMissing", "the scoreboard does not show the user's row exactly once", false,
                  [](GameManager&) {
                    for (ui::Text* row : InGameUIManager::instance->scoreBarTexts) row->color = Color{1.0f, 1.0f, 1.0f, 1.0f};
                  }}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// The sliced checks reach every blob within one sweep, wherever it sits in
// the list and wherever the sweep stands.
TEST_F(MatchInvariantsTest, TheSlicedChecksReachEveryBlobWithinOneSweep) {
  const std::string what = "an active blob has no body collider";
  StartCheckedMatch();
  const size_t count = gm_->playerList.size();
  ASSERT_GT(count, 2 * MatchInvariants::kBlobSweepFrames);
  for (size_t at = 0; at < count; ++at) {
    SCOPED_TRACE(at);
    RunStats::Reset();
    Collider* body = gm_->playerList[at]->thisCollider;
    if (!gm_->playerList[at]->gameObject().activeSelf()) continue;  // eaten meanwhile: no body to take
    // Without its body nothing can eat the blob while the sweep comes round.
    body->SetEnabled(false);
    injector_->fault = [body] { body->SetEnabled(false); };
    Frames(static_cast<int>(MatchInvariants::kBlobSweepFrames));
    EXPECT_TRUE(Reported(what));
    injector_->fault = nullptr;
    body->SetEnabled(true);
    Frames(1 + static_cast<int>(at % 3));  // the sweep moves on by a varying amount
  }
}

TEST_F(MatchInvariantsTest, AHiddenItemMissingFromTheWaitingListIsFoundWithinOneSweep) {
  const std::string lost = "a hidden food item is not waiting in inActiveFoods";
  StartCheckedMatch();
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
  // The list rewritten in another order and grown in one go: everything
  // hidden still waits, so nothing is reported.
  RunStats::Reset();
  ASSERT_GE(farm.inActiveFoods.size(), 2u);
  std::reverse(farm.inActiveFoods.begin(), farm.inActiveFoods.end());
  GameObject* extra = nullptr;
  for (GameObject* item : farm.foods) {
    if (item->activeSelf()) {
      extra = item;
      break;
    }
  }
  ASSERT_NE(extra, nullptr);
  extra->SetActive(false);
  farm.inActiveFoods.push_back(extra);
  Frames(static_cast<int>(MatchInvariants::kFoodSweepFrames) + 1);
  EXPECT_FALSE(Reported(lost));
  // An entry replaced in place (the list keeps its length): the item it named
  // is hidden and no longer waits.
  RunStats::Reset();
  ASSERT_FALSE(farm.inActiveFoods.empty());
  GameObject* replaced = farm.inActiveFoods.front();
  GameObject* other = farm.foods[farm.foods.front() == replaced ? 1 : 0];
  replaced->SetActive(false);
  farm.inActiveFoods.front() = other;
  Frames(static_cast<int>(MatchInvariants::kFoodSweepFrames) + 1);
  EXPECT_TRUE(Reported(lost));
}

// The tenth place's best mass is the largest tenth-largest mass seen: it
// moves only once ten masses pass it.
TEST_F(MatchInvariantsTest, TheTenthPlacesBestMassRisesOnlyWhenTenMassesPassIt) {
  StartCheckedMatch();
  ClearArena();  // nobody eats: the masses stay as set
  std::vector<PlayerController*>& players = gm_->playerList;
  ASSERT_GE(players.size(), 12u);
  RunStats::Reset();
  for (PlayerController* p : players) p->currentMass = 10;
  Frames(1);
  EXPECT_EQ(RunStats::Get("tenthPlaceBestMass"), 10);
  // Nine masses far above: the tenth place still holds 10.
  for (size_t i = 0; i < 9; ++i) players[i]->currentMass = 1000;
  Frames(1);
  EXPECT_EQ(RunStats::Get("tenthPlaceBestMass"), 10);
  // A tenth just passes it.
  players[9]->currentMass = 11;
  Frames(1);
  EXPECT_EQ(RunStats::Get("tenthPlaceBestMass"), 11);
  // Masses falling never lower it.
  for (PlayerController* p : players) p->currentMass = 0;
  Frames(1);
  EXPECT_EQ(RunStats::Get("tenthPlaceBestMass"), 11);
}

}  // namespace orb::test
