#pragma once
// A running match with its HUD, headless: the scene of data/, a match
// started, and the HUD's members at hand.
#include "../game/GameFixture.h"
#include "hud/InGameUIManager.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Selectable.h"

namespace orb::test {

class HudFixture : public GameFixture {
 protected:
  void StartMatch(GameManager::GameMode mode = GameManager::GameMode::自由) {
    data_.match.currentGameMode = static_cast<int32_t>(mode);
    Build();
    gm_->StartGame();
    Frames(1);
    hud_ = InGameUIManager::instance;
    ASSERT_NE(hud_, nullptr);
    ASSERT_TRUE(hud_->gameObject().activeSelf());
  }
  // Every blob alive with the given masses (index order), shields down, the
  // brains off; the refreshes of the HUD do not run between the test's steps.
  void SetMasses(const std::vector<int32_t>& masses) {
    for (size_t i = 0; i < gm_->playerList.size(); ++i) {
      PlayerController& p = *gm_->playerList[i];
      Place(p, {-200.0f + 15.0f * static_cast<float>(i % 25), -200.0f + 40.0f * static_cast<float>(i / 25)},
            i < masses.size() ? masses[i] : 0);
    }
  }
  std::string RowText(size_t row) const { return hud_->scoreBarTexts.at(row)->text; }
  Color RowTextColor(size_t row) const { return hud_->scoreBarTexts.at(row)->color; }
  Color RowBackground(size_t row) const { return hud_->scoreBarBackgrounds.at(row)->color; }
  bool RowShown(size_t row) const { return hud_->scoreBarBackgrounds.at(row)->gameObject().activeSelf(); }

  InGameUIManager* hud_ = nullptr;
};

inline const Color kGreen{0.0f, 1.0f, 0.0f, 1.0f};
inline const Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace orb::test
