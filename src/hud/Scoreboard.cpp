// The scoreboard: the ranking rows in free-for-all and teams (the user's
// row always on the board), the colour counts in tag mode, and the three
// arena rules the refresh carries: the leader mark, runaway damping and the
// arena-closing trigger. The tag-mode end starts here too.
#include <algorithm>
#include <string>

#include "hud/HudFormat.h"
#include "hud/InGameUIManager.h"
#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Stats.h"
#include "platform/services/Localization.h"
#include "platform/ui/Graphic.h"

namespace orb {
namespace {

// Ranks the match's players by mass and writes them into the HUD's rows, or counts players per
// colour in tag mode. InitScoreBoard sets which rows show and their base colour. CheckScoreBoard
// then runs repeatedly: it sorts a scratch list, applies the arena rules to the top places and
// fills the rows through FillRow. Two outcomes cancel that repeating call: a tag win and the
// closing of the arena.
const Color kOtherPlayerText{1.0f, 1.0f, 1.0f, 1.0f};
const Color kUserText{0.0f, 1.0f, 0.0f, 1.0f};

// A zero-based index into ranking_, so the closing rule needs at least ten players.
constexpr int32_t kTenthPlace = 9;

using Mode = GameManager::GameMode;

void ShowRow(ui::Image* background, bool shown) {
  if (background) background->gameObject().SetActive(shown);
}

// Without a translation the phrase itself is shown, so the lookup key doubles as the fallback
// text.
std::string Translation(const char* phrase) { return Localization::GetTranslation(phrase).value_or(phrase); }

}  // namespace

void InGameUIManager::InitScoreBoard() {
  const GameManager* gm = GameManager::instance;
  if (!gm) return;
  switch (gm->currentGameMode) {
    case Mode::自由:
    case Mode::团队:
      for (ui::Image* background : scoreBarBackgrounds) {
        ShowRow(background, true);
        if (background) background->color = scoreBoardDefaultColor;
      }
      break;
    case Mode::标记:
      for (size_t i = 0; i < scoreBarBackgrounds.size(); ++i) {
        ui::Image* background = scoreBarBackgrounds[i];
        // One row per colour in play: with tagModeColorCount 2, rows 0 and 1 show and the others
        // are hidden.
        const bool inPlay = static_cast<int32_t>(i) < gm->tagModeColorCount;
        ShowRow(background, inPlay);
        if (inPlay && background) background->color = scoreBoardDefaultColor;
      }
      break;
    case Mode::Last:
      break;
  }
}

// Writes rank, name and mass as {0}, {1} and {2} of the row format. The background is touched only
// in team mode; in free-for-all it keeps the colour InitScoreBoard gave it.
void InGameUIManager::FillRow(size_t row, int32_t rank, const PlayerController& player, bool teams) {
  if (row >= scoreBarTexts.size()) return;
  const bool user = player.playerType == PlayerController::PlayerType::Player;
  if (ui::Text* text = scoreBarTexts[row]) {
    text->text = hud::FormatText(scoreBoardTextFormat, rank, player.name, player.currentMass);
    text->color = user ? kUserText : kOtherPlayerText;
  }
  if (teams && row < scoreBarBackgrounds.size() && scoreBarBackgrounds[row]) {
    scoreBarBackgrounds[row]->color = player.currentTeamModeColor == PlayerController::TeamModeColor::Red
                                          ? scoreBoardRedColor
                                          : scoreBoardBlueColor;
  }
}

void InGameUIManager::CheckScoreBoard() {
  GameManager* gm = GameManager::instance;
  if (!gm) return;
  const Mode mode = gm->currentGameMode;
  if (mode == Mode::Last) return;

  if (mode == Mode::标记) {
    int32_t counts[4] = {0, 0, 0, 0};
    // The colour's number is the index into counts and also the row, so the enum's values must
    // stay within 0 to 3.
    for (const PlayerController* p : gm->playerList) ++counts[static_cast<int>(p->currentTagModeColor)];
    for (int k = 0; k < 4; ++k) {
      const auto color = static_cast<TagModeColor>(k);
      const size_t row = static_cast<size_t>(k);
      if (row < scoreBarBackgrounds.size() && scoreBarBackgrounds[row]) scoreBarBackgrounds[row]->color = TagColor(color);
      if (row < scoreBarTexts.size() && scoreBarTexts[row]) {
        scoreBarTexts[row]->text = hud::FormatText(scoreBoardTagModeTextFormat, Translation(TagPhrase(color)), counts[k]);
        scoreBarTexts[row]->color = kOtherPlayerText;
      }
      if (counts[k] >= gm->playerCount) {
        // One colour caught everybody: the match ends (the rows still finish).
        RunStats::Add("tagWins");
        StartRoutine(ShowCustomNotificationAnim(NotificationType::TagModeEndNotification, {}, color));
        // Without this the next refresh would find the same full count and start a second banner,
        // whose end deals damage to the active players again.
        CancelInvoke("CheckScoreBoard");
      }
    }
    return;
  }

  gm->CheckFirstPlayer();
  // Sorting a copy leaves the order of playerList alone.
  ranking_.assign(gm->playerList.begin(), gm->playerList.end());
  // Stable, so players of equal mass keep their playerList order and do not swap rows from one
  // refresh to the next.
  std::stable_sort(ranking_.begin(), ranking_.end(),
                   [](const PlayerController* a, const PlayerController* b) { return a->currentMass > b->currentMass; });
  // A match smaller than the rules assume skips the rules it cannot apply.
  if (ranking_.size() >= 3) CheckFirstThreePlayer(*ranking_[0], *ranking_[1], *ranking_[2]);
  if (ranking_.size() > static_cast<size_t>(kTenthPlace)) CheckTenthPlayer(*ranking_[kTenthPlace]);

  const bool teams = mode == Mode::团队;
  const size_t rows = std::min(scoreBarTexts.size(), scoreBarBackgrounds.size());
  // A negative scoreBarCount is raised to 0 before the cast, which would otherwise turn it into a
  // huge count. A count of 10 with only 8 texts gives 8 rows.
  const size_t count = std::min<size_t>(static_cast<size_t>(std::max(scoreBarCount, 0)), rows);
  if (count == 0) return;
  if (ranking_.size() < count) {
    // Every player fits: one row each, the rest hidden.
    for (size_t i = 0; i < count; ++i) {
      ShowRow(scoreBarBackgrounds[i], i < ranking_.size());
      if (i < ranking_.size()) FillRow(i, static_cast<int32_t>(i + 1), *ranking_[i], teams);
    }
    return;
  }
  // From here there are at least as many players as rows, so every index below is valid. The last
  // row is held back for the user: with 10 rows and the user in 14th place, the rows show ranks 1
  // to 9 and then 14.
  bool userPlaced = false;
  for (size_t i = 0; i + 1 < count; ++i) {
    // The order was fixed before the damping rule ran, so a damped player keeps its old row for
    // this refresh but already shows its reduced mass.
    FillRow(i, static_cast<int32_t>(i + 1), *ranking_[i], teams);
    userPlaced = userPlaced || ranking_[i]->playerType == PlayerController::PlayerType::Player;
  }
  const size_t last = count - 1;
  if (userPlaced) {
    FillRow(last, static_cast<int32_t>(count), *ranking_[last], teams);
    return;
  }
  const auto user = std::find(ranking_.begin(), ranking_.end(), gm->playerInGame);
  if (user == ranking_.end()) return;
  FillRow(last, static_cast<int32_t>(user - ranking_.begin()) + 1, **user, teams);
}

// Acts only when all three leaders are above 65% of their own maxMass. With a maxMass of 1000 that
// means more than 650, and the picked player drops to 350.
void InGameUIManager::CheckFirstThreePlayer(PlayerController& player1, PlayerController& player2,
                                            PlayerController& player3) {
  for (const PlayerController* p : {&player1, &player2, &player3}) {
    const int32_t threshold = TruncToInt(static_cast<float>(p->maxMass) * 0.65f);
    if (p->currentMass <= threshold) return;
  }
  using Type = PlayerController::PlayerType;
  // The higher placed AI of the first two is picked, otherwise the third. A pick that is not a
  // Circle is left alone, and no other player is tried in its place.
  PlayerController& picked = player1.playerType == Type::AI ? player1 : player2.playerType == Type::AI ? player2 : player3;
  if (picked.currentCharacterType != PlayerController::CharacterType::Circle) return;
  picked.currentMass = TruncToInt(static_cast<float>(picked.maxMass) * 0.35f);
  RunStats::Add("runawayDamped");
}

// The mass must exceed closingMass: at the default, 10000 does nothing and 10001 closes the arena.
// Nothing closes while the user's player is missing or inactive. The repeating call is cancelled
// first, so later refreshes cannot ask for another closing; the current one still fills its rows.
void InGameUIManager::CheckTenthPlayer(PlayerController& tenthPlayer) {
  GameManager* gm = GameManager::instance;
  if (!gm || tenthPlayer.currentMass <= closingMass) return;
  if (!gm->playerInGame || !gm->playerInGame->gameObject().activeInHierarchy()) return;
  CancelInvoke("CheckScoreBoard");
  gm->CloseArena();
}

void InGameUIManager::CheckScoreText() {
  const GameManager* gm = GameManager::instance;
  if (!scoreText || !gm || !gm->playerInGame) return;
  scoreText->text = std::to_string(gm->playerInGame->currentMass);
}

const Color& InGameUIManager::TagColor(TagModeColor color) const {
  switch (color) {
    case TagModeColor::Blue: return scoreBoardBlueColor;
    case TagModeColor::Red: return scoreBoardRedColor;
    case TagModeColor::Green: return scoreBoardGreenColor;
    case TagModeColor::Purple: return scoreBoardPurpleColor;
  }
  return scoreBoardDefaultColor;
}

// These are lookup keys for Translation, so changing one also means changing it in the
// translations.
const char* InGameUIManager::TagPhrase(TagModeColor color) {
  switch (color) {
    case TagModeColor::Blue: return "BLUE";
    case TagModeColor::Red: return "RED";
    case TagModeColor::Green: return "GREEN";
    case TagModeColor::Purple: return "PURPLE";
  }
  return "BLUE";
}

}  // namespace orb
