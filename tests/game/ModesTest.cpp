// Game modes and AI identity: the tag split with its caps, the team halves,
// fresh identities at a regeneration, the respawn mass bound, the nickname
// table; the leader's crown and the closing of the arena.
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "GameFixture.h"
#include "match/NickNameList.h"
#include "menu/MenuUIManager.h"

namespace orb::test {

using CT = PlayerController::CharacterType;
using Mode = GameManager::GameMode;
using Tag = PlayerController::TagModeColor;
using Team = PlayerController::TeamModeColor;

class Modes : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    data_.match.playerCount = 24;  // the splits below are worked out for 24 blobs
  }
};

TEST_F(Modes, TagSplitFillsColoursUpToTheirCap) {
  Build();
  const int players = static_cast<int>(gm_->playerList.size());
  ASSERT_EQ(players, 24);
  struct Case {
    int32_t colourCount;
    int cap;
  };
  for (const Case c : {Case{4, 6}, Case{3, 8}, Case{2, 12}, Case{1, 24}}) {
    SCOPED_TRACE(c.colourCount);
    std::set<Tag> drawn;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
      Random::Seed(seed);
      gm_->currentGameMode = Mode::标记;
      gm_->tagModeColorCount = c.colourCount;
      gm_->ChangeGameMode();
      int counts[4] = {0, 0, 0, 0};
      for (const PlayerController* p : gm_->playerList) {
        // The user takes its colour at its own Initialize; AI blobs have theirs already.
        if (p->playerType == PlayerController::PlayerType::AI) {
          EXPECT_EQ(p->currentTagModeColor, p->temporaryTagModeColor);
        }
        ++counts[static_cast<int>(p->temporaryTagModeColor)];
        drawn.insert(p->temporaryTagModeColor);
      }
      for (int k = 0; k < 4; ++k) EXPECT_LE(counts[k], c.cap) << "colour " << k;
      // Four colours seat everyone only when each is full.
      if (c.colourCount == 4) {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(counts[k], c.cap);
      }
    }
    // Fewer colours in play change only the cap: all four still come up.
    EXPECT_EQ(drawn.size(), 4u);
  }
}

TEST_F(Modes, TeamsSplitInHalvesAndAnOddCountGivesTheSecondTeamOneMore) {
  data_.match.playerCount = 11;
  Build();
  bool sawBlueFirst = false, sawRedFirst = false;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    Random::Seed(seed);
    gm_->currentGameMode = Mode::团队;
    gm_->ChangeGameMode();
    const Team first = gm_->playerList[0]->currentTeamModeColor;
    (first == Team::Blue ? sawBlueFirst : sawRedFirst) = true;
    int firstTeam = 0;
    for (size_t i = 0; i < gm_->playerList.size(); ++i) {
      const bool inFirstHalf = i < 5;
      EXPECT_EQ(gm_->playerList[i]->currentTeamModeColor == first, inFirstHalf) << "player " << i;
      firstTeam += gm_->playerList[i]->currentTeamModeColor == first;
    }
    EXPECT_EQ(firstTeam, 5);  // and 6 in the other team, the user always in the first
  }
  EXPECT_TRUE(sawBlueFirst && sawRedFirst);
}

TEST_F(Modes, RegenerationGivesEveryAiAFreshIdentity) {
  Build();
  const std::vector<std::string>& table = NickNameList::nameList();
  ASSERT_EQ(table.size(), static_cast<size_t>(NickNameList::kCount));
  const std::set<std::string> names(table.begin(), table.end());
  const MenuUIManager& menu = *MenuUIManager::instance;
  int ais = 0, defaultName = 0, firstSkin = 0, firstFont = 0;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    Random::Seed(seed);
    gm_->currentGameMode = static_cast<Mode>(seed % 3);
    gm_->ChangeGameMode();
    for (const PlayerController* p : gm_->playerList) {
      if (p->playerType != PlayerController::PlayerType::AI) {
        EXPECT_FALSE(p->gameObject().activeSelf());  // the user is left to StartGame
        continue;
      }
      ++ais;
      EXPECT_TRUE(p->gameObject().activeSelf());
      EXPECT_GE(p->currentMass, 0);
      EXPECT_LT(p->currentMass, 2000);
      EXPECT_LT(static_cast<int>(p->aiController->skillLevel), 3);
      EXPECT_EQ(p->nickNameTextMesh->text, p->name);
      if (p->name == "玩家") {
        ++defaultName;
      } else {
        EXPECT_TRUE(names.count(p->name)) << p->name;
      }
      firstSkin += p->eyeRenderer->sprite == menu.skinItemDatas.front().skinSprite;
      firstFont += p->nickNameTextMesh->fontFamily == menu.fontItemDatas.front().fontValue;
    }
  }
  ASSERT_EQ(ais, 40 * 23);
  // 15 % keep the default name; 35 % fall back to the first skin and font,
  // on top of the uniform draws that pick it.
  EXPECT_NEAR(defaultName / static_cast<double>(ais), 0.15, 0.04);
  const double skinShare = 0.35 + 0.65 / static_cast<double>(menu.skinItemDatas.size());
  const double fontShare = 0.35 + 0.65 / static_cast<double>(menu.fontItemDatas.size());
  EXPECT_NEAR(firstSkin / static_cast<double>(ais), skinShare, 0.05);
  EXPECT_NEAR(firstFont / static_cast<double>(ais), fontShare, 0.05);
}

TEST_F(Modes, RespawnMassBoundFollowsTheHeaviestBlob) {
  Build();
  for (PlayerController* p : gm_->playerList) {
    p->currentMass = 0;
    p->maxMass = 1000000;
  }
  PlayerController& heaviest = Ai(7);  // inactive: counted all the same
  ASSERT_FALSE(heaviest.gameObject().activeSelf());
  struct Case {
    int32_t mass, bound;
  };
  for (const Case c : {Case{0, 1000}, Case{7146, 1000}, Case{7147, 1001}, Case{20000, 2800}, Case{35710, 4999},
                       Case{35711, 5000}, Case{900000, 5000}}) {
    SCOPED_TRACE(c.mass);
    heaviest.currentMass = c.mass;
    EXPECT_EQ(gm_->GetFirstPlayerScore(), c.bound);
  }
  // The counted mass stops at the heaviest blob's maxMass.
  heaviest.maxMass = 10000;
  heaviest.currentMass = 50000;
  EXPECT_EQ(gm_->GetFirstPlayerScore(), 1400);
  // A lighter blob with a higher cap does not count: only the heaviest does.
  Ai(3).currentMass = 40000;
  EXPECT_EQ(gm_->GetFirstPlayerScore(), 1400);
  // Equally heavy: the one first in the list counts, with its own cap.
  Ai(2).maxMass = 20000;
  Ai(2).currentMass = 50000;
  EXPECT_EQ(gm_->GetFirstPlayerScore(), 2800);
}

TEST_F(Modes, NicknameTableIsTheDataFileAndBrokenFilesAreNamed) {
  const TempDir dir("nicknames");
  auto write = [&](const nlohmann::json& doc) {
    std::ofstream(dir / "nicknames.json", std::ios::trunc) << doc.dump();
  };
  SetDataRoot(dir.path());
  write({{"NickNameList", {"Blip", "Zoom", "Nom"}}});
  EXPECT_EQ(NickNameList::Load(), (std::vector<std::string>{"Blip", "Zoom", "Nom"}));
  for (const nlohmann::json& broken :
       {nlohmann::json{{"NickNameList", nlohmann::json::array()}}, nlohmann::json{{"NickNameList", {"Blip", ""}}},
        nlohmann::json{{"NickNameList", {"Blip", 3}}}, nlohmann::json{{"Names", {"Blip"}}}}) {
    SCOPED_TRACE(broken.dump());
    write(broken);
    try {
      NickNameList::Load();
      ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find("nicknames.json"), std::string::npos) << e.what();
    }
  }

  // A table installed by the scene is the one names come from.
  SetDataRoot(std::filesystem::path(ORB_SOURCE_DIR) / "data");
  Build();
  NickNameList::Use({"OnlyOne"});
  for (int i = 0; i < 40; ++i) {
    Ai(1).name.clear();
    gm_->ChangeAiNickname(Ai(1));
    EXPECT_TRUE(Ai(1).name == "OnlyOne" || Ai(1).name == "玩家") << Ai(1).name;
  }
  NickNameList::Use(data_.nickNames);
}

// ---------------------------------------------------------------- leader

class Leader : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    StartMatch();
    ClearArena();
    for (PlayerController* p : gm_->playerList) p->currentMass = 0;  // as after a death
  }
  int Marked() const {
    int n = 0;
    for (const PlayerController* p : gm_->playerList) n += p->isFirst;
    return n;
  }
};

TEST_F(Leader, HeaviestBlobIsMarkedAndTiesGoToTheLowerIndex) {
  Place(Ai(5), {-100.0f, 0.0f}, 800);
  Place(Ai(3), {100.0f, 0.0f}, 800);
  Place(User(), {0.0f, 100.0f}, 500);
  gm_->CheckFirstPlayer();
  EXPECT_TRUE(Ai(3).isFirst);
  EXPECT_EQ(Marked(), 1);
  // The user wins every tie it is part of.
  User().currentMass = 800;
  gm_->CheckFirstPlayer();
  EXPECT_TRUE(User().isFirst);
  EXPECT_EQ(Marked(), 1);
  // Inactive blobs count with their mass.
  Ai(9).currentMass = 900;
  gm_->CheckFirstPlayer();
  EXPECT_TRUE(Ai(9).isFirst);
  EXPECT_EQ(Marked(), 1);
  EXPECT_EQ(RunStats::Get("crownChanges"), 2);
}

TEST_F(Leader, CrownShowsOnACircleLeaderOnlyAndMovesAtTheNextRefresh) {
  PlayerController& leader = Ai(2);
  PlayerController& rival = Ai(4);
  Place(leader, {-100.0f, 0.0f}, 900);
  Place(rival, {100.0f, 0.0f}, 300);
  gm_->CheckFirstPlayer();
  Frames(1);
  EXPECT_TRUE(leader.crownRenderer->enabled());
  EXPECT_FALSE(leader.thornRenderer->enabled());
  EXPECT_FALSE(rival.crownRenderer->enabled());
  EXPECT_TRUE(rival.thornRenderer->enabled());
  // A ghost shows neither; back as a circle, still marked, the crown returns.
  leader.ChangeCharacterType(CT::Ghost);
  Frames(1);
  EXPECT_FALSE(leader.crownRenderer->enabled());
  EXPECT_FALSE(leader.thornRenderer->enabled());
  leader.ChangeCharacterType(CT::Circle);
  Frames(1);
  EXPECT_TRUE(leader.crownRenderer->enabled());
  // Facing either way, the crown sits on top, where the thorn would be.
  for (const float heading : {0.0f, 180.0f}) {
    SCOPED_TRACE(heading);
    leader.characterTransform->transform.SetLocalAngle(heading);
    leader.newRotation = leader.characterTransform->transform.localRotation();
    Frames(1);
    const float above = leader.crownRenderer->transform().Position().y - leader.transform().Position().y;
    EXPECT_GT(above, leader.GetCellSize() * 5.0f);
  }
  // Overtaking moves nothing until the refresh.
  rival.currentMass = 2000;
  Frames(10);
  EXPECT_TRUE(leader.crownRenderer->enabled());
  EXPECT_FALSE(rival.crownRenderer->enabled());
  gm_->CheckFirstPlayer();
  Frames(1);
  EXPECT_FALSE(leader.crownRenderer->enabled());
  EXPECT_TRUE(leader.thornRenderer->enabled());
  EXPECT_TRUE(rival.crownRenderer->enabled());
  // A new life clears the mark.
  rival.Initialize();
  EXPECT_FALSE(rival.isFirst);
}

TEST_F(Leader, ClosingKillsEveryActiveBlobShieldsOrNotAndTheNextStartRegenerates) {
  Place(User(), {0.0f, 0.0f}, 700);
  for (int i = 1; i <= 4; ++i) Place(Ai(i), {60.0f * i, 100.0f}, 100 * i);
  Ai(2).isHaveShield = true;
  User().isHaveShield = true;
  const int64_t regenerations = RunStats::Get("regenerations");

  gm_->CloseArena();
  EXPECT_TRUE(gm_->isClosingArena);
  EXPECT_EQ(gm_->joinSameServerCount, gm_->joinSameServerMaxCount);
  EXPECT_EQ(RunStats::Get("arenaClosings"), 1);

  gm_->ClosingArena();
  for (const PlayerController* p : gm_->playerList) {
    EXPECT_FALSE(p->gameObject().activeSelf()) << p->playerIndex;
    EXPECT_FALSE(p->IsInvoking("AiSpawnAgain")) << p->playerIndex;
  }
  EXPECT_EQ(gm_->lastPlayerMass, 700);  // the user's results sequence started
  Seconds(9.0f);
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(Ai(i).gameObject().activeSelf());

  // Closing again with the user already dead: only AI blobs die.
  Place(Ai(5), {0.0f, 0.0f}, 50);
  gm_->lastPlayerMass = -1;
  gm_->ClosingArena();
  EXPECT_FALSE(Ai(5).gameObject().activeSelf());
  EXPECT_EQ(gm_->lastPlayerMass, -1);

  // The next start, in the same mode, regenerates an open arena.
  gm_->StartGame();
  EXPECT_FALSE(gm_->isClosingArena);
  EXPECT_EQ(RunStats::Get("regenerations"), regenerations + 1);
  for (const PlayerController* p : gm_->playerList) EXPECT_TRUE(p->gameObject().activeSelf()) << p->playerIndex;
}

TEST_F(Modes, MatchesMarkTheLeaderOnTheScoreboardRhythmExceptInTag) {
  for (const Mode mode : {Mode::自由, Mode::团队, Mode::标记}) {
    SCOPED_TRACE(static_cast<int>(mode));
    TearDown();
    SetUp();
    data_.match.currentGameMode = static_cast<int32_t>(mode);
    Build(/*autoStart=*/true);
    Frames(1);
    ASSERT_EQ(gm_->currentGameState, GameManager::GameState::Game);
    int marked = 0;
    for (const PlayerController* p : gm_->playerList) marked += p->isFirst;
    EXPECT_EQ(marked, 0);
    Seconds(0.15f);
    marked = 0;
    for (const PlayerController* p : gm_->playerList) marked += p->isFirst;
    EXPECT_EQ(marked, mode == Mode::标记 ? 0 : 1);
  }
}

}  // namespace orb::test
