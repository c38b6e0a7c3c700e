// The HUD's controls: button looks and the bomb count, the button side, keys
// Z and X or a controller's A and B, the pause button (Escape, Start) with its
// exit panel, the banner and the slides.
#include <functional>

#include "HudFixture.h"
#include "platform/core/Stats.h"
#include "platform/services/AdService.h"
#include "platform/render/Input.h"
#include "platform/ui/RectTransform.h"

namespace orb::test {

class HudControls : public HudFixture {
 protected:
  // Rounds to the nearest of the 256 steps; cutting off instead could turn a stored 130/255 into
  // 129.
  int IconAlpha(const ui::Image* icon) { return static_cast<int>(std::lround(icon->color.a * 255.0f)); }
};

TEST_F(HudControls, ButtonsFollowTheBlobWithinAFifthOfASecond) {
  StartMatch();
  PlayerController& user = User();
  user.isHaveShield = false;
  Seconds(0.25f);
  EXPECT_TRUE(hud_->boostButton->interactable);
  EXPECT_EQ(IconAlpha(hud_->boostImage), 130);
  EXPECT_EQ(IconAlpha(hud_->bombImage), 130);
  EXPECT_EQ(hud_->bombCountText->text, "2");

  // A ghost can do neither, whatever its bombs.
  user.ChangeCharacterType(PlayerController::CharacterType::Ghost);
  // Just over a fifth of a second: a refresh slower than that would leave the old look in place
  // and fail here.
  Seconds(0.21f);
  EXPECT_FALSE(hud_->boostButton->interactable);
  EXPECT_FALSE(hud_->bombButton->interactable);
  EXPECT_EQ(IconAlpha(hud_->boostImage), 50);
  EXPECT_EQ(IconAlpha(hud_->bombImage), 50);

  // No bombs while throwing is allowed: disabled, and the counter reads 0.
  user.ChangeCharacterType(PlayerController::CharacterType::Circle);
  user.bombCount = 0;
  user.isCanThrowBomb = true;
  Seconds(0.21f);
  EXPECT_FALSE(hud_->bombButton->interactable);
  EXPECT_EQ(hud_->bombCountText->text, "0");
  EXPECT_TRUE(hud_->boostButton->interactable);
  const int64_t thrown = RunStats::Get("userBombsThrown");
  // Calls the handler directly, past the disabled button, so the handler itself has to refuse a
  // throw without bombs.
  hud_->ClickBombButton();
  EXPECT_EQ(RunStats::Get("userBombsThrown"), thrown);
}

TEST_F(HudControls, ButtonPositionsPutThePanelOnTheChosenSide) {
  struct Case {
    int32_t setting;
    glm::vec2 anchor;
    glm::vec2 position;
  };
  // With setting 0 the panel must stay where the test parks it, so the checks below expect the
  // parked anchor and position for that case.
  for (const Case c : {Case{1, {1, 0}, {-305, 150}}, Case{-1, {0, 0}, {305, 150}}, Case{0, {1, 0}, {-305, 150}}}) {
    SCOPED_TRACE(c.setting);
    // gtest builds the fixture once per test, so each case tears it down and sets it up again by
    // hand to start from a fresh match.
    TearDown();
    SetUp();
    StartMatch();
    // The first run wrote 1; the scene data places the panel on the right too.
    Prefs::SetInt("ButtonPositions", c.setting);
    // Parked at a spot neither side uses, so an expected position can only come from
    // CheckButtonPositions. Setting 1 then gives anchor x 1 with offset -305, and setting -1
    // mirrors it to anchor x 0 with offset 305.
    hud_->buttonsPanel->SetAnchor({0.5f, 0.5f});
    hud_->buttonsPanel->SetAnchoredPosition({0, 0});
    hud_->CheckButtonPositions();
    const glm::vec2 anchor = c.setting == 0 ? glm::vec2(0.5f) : c.anchor;
    const glm::vec2 position = c.setting == 0 ? glm::vec2(0.0f) : c.position;
    EXPECT_EQ(hud_->buttonsPanel->anchorMin, anchor);
    EXPECT_EQ(hud_->buttonsPanel->anchorMax, anchor);
    EXPECT_EQ(hud_->buttonsPanel->anchoredPosition(), position);
  }
}

namespace {

// The keyboard's keys and a controller's buttons, as the HUD reads them.
struct Press {
  const char* name;
  // Each call sets the state of the key or button: after true it stays down until a call with
  // false.
  std::function<void(bool down)> boost, bomb, pause;
};
const Press kPresses[] = {
    {"keys", [](bool d) { Input::InjectKey(Key::Z, d); }, [](bool d) { Input::InjectKey(Key::X, d); },
     [](bool d) { Input::InjectKey(Key::Escape, d); }},
    {"controller", [](bool d) { Input::InjectControllerButton(GamepadButton::A, d); },
     [](bool d) { Input::InjectControllerButton(GamepadButton::B, d); },
     [](bool d) { Input::InjectControllerButton(GamepadButton::Start, d); }},
};

}  // namespace

TEST_F(HudControls, BoostThenBombInOneFrameFromKeysOrController) {
  for (const Press& press : kPresses) {
    SCOPED_TRACE(press.name);
    TearDown();
    SetUp();
    StartMatch();
    PlayerController& user = User();
    user.isHaveShield = false;
    user.currentMass = 1000;
    const int64_t boosts = RunStats::Get("userBoosts");
    const int64_t bombs = RunStats::Get("userBombsThrown");
    // Both go down before the one frame runs, so handling the boost must not shut out the bomb in
    // that frame.
    press.boost(true);
    press.bomb(true);
    Frames(1);
    EXPECT_EQ(RunStats::Get("userBoosts"), boosts + 1);
    EXPECT_EQ(RunStats::Get("userBombsThrown"), bombs + 1);
    // A match starts with two bombs, so one throw leaves one.
    EXPECT_EQ(user.bombCount, 1);
    // Held, they do not repeat, not even once the boost's cool-down is over.
    Frames(40);
    EXPECT_EQ(RunStats::Get("userBoosts"), boosts + 1);
    EXPECT_EQ(RunStats::Get("userBombsThrown"), bombs + 1);
  }
}

TEST_F(HudControls, PauseAsksForAnAdOpensTheQuestionAndNoCarriesOn) {
  for (const Press& press : kPresses) {
    SCOPED_TRACE(press.name);
    TearDown();
    SetUp();
    StartMatch();
    const int64_t ads = AdService::GetCounts().interstitials;
    press.pause(true);  // Escape or Start is the pause button
    Frames(1);
    // Released after its frame, so that the press further down counts as a new one rather than as
    // a key still held.
    press.pause(false);
    EXPECT_EQ(AdService::GetCounts().interstitials, ads + 1);
    ASSERT_TRUE(hud_->exitPanel->activeSelf());
    EXPECT_TRUE(hud_->blackPanel->activeSelf());
    EXPECT_TRUE(hud_->ignoreRaycastPanel->activeSelf());  // while it slides
    // Enough for the slide to finish: the exit panel then rests at the origin, and the panel that
    // is up only during the slide is gone.
    Seconds(1.05f);
    EXPECT_LT(glm::length(glm::vec2(hud_->exitPanel->transform.localPosition())), 1e-4f);
    EXPECT_FALSE(hud_->ignoreRaycastPanel->activeSelf());

    // Pressed again, it answers no.
    press.pause(true);
    Frames(1);
    press.pause(false);
    // Answering by key asks for no second ad. The black panel goes at once, while the exit panel
    // gets time to slide out to its hidden place.
    EXPECT_EQ(AdService::GetCounts().interstitials, ads + 1);
    EXPECT_FALSE(hud_->blackPanel->activeSelf());
    Seconds(1.05f);
    EXPECT_FALSE(hud_->exitPanel->activeSelf());
    EXPECT_LT(glm::distance(glm::vec2(hud_->exitPanel->transform.localPosition()), InGameUIManager::kPanelHiddenPlace),
              0.01f);
    EXPECT_TRUE(User().gameObject().activeSelf());
    EXPECT_EQ(gm_->currentGameState, GameManager::GameState::Game);
  }
}

TEST_F(HudControls, PauseDuringTheClosingAsksForTheAdButOpensNothing) {
  StartMatch();
  gm_->CloseArena();
  const int64_t ads = AdService::GetCounts().interstitials;
  hud_->pauseButton->Press();
  EXPECT_EQ(AdService::GetCounts().interstitials, ads + 1);
  EXPECT_FALSE(hud_->exitPanel->activeSelf());
}

TEST_F(HudControls, TwoKillsASecondApartShowTheSecondNameAndEndWithTheFirst) {
  StartMatch();
  hud_->ShowCustomNotification(InGameUIManager::NotificationType::KillNotification, "Alpha");
  EXPECT_EQ(hud_->customNotificationText->text, "Killed : Alpha");
  EXPECT_EQ(hud_->customNotification->color, hud_->scoreBoardDefaultColor);
  Seconds(1.0f);
  hud_->ShowCustomNotification(InGameUIManager::NotificationType::KillNotification, "Beta");
  EXPECT_EQ(hud_->customNotificationText->text, "Killed : Beta");
  // That is 2.05 seconds after the first kill but only 1.05 after the second. The banner is gone,
  // so the second kill changed the text without starting the time over.
  Seconds(1.05f);
  EXPECT_FALSE(hud_->customNotification->gameObject().activeSelf());
}

TEST_F(HudControls, AKillByTheUserShowsTheBannerWithTheVictimsName) {
  StartMatch();
  ClearArena();
  Place(User(), {0.0f, 0.0f}, 2000);
  Place(Ai(3), {0.0f, 0.0f}, 100);
  // The hit is dealt directly, with the user as the killer, so the test does not depend on a frame
  // resolving the two overlapping blobs.
  Ai(3).TakingDamage(&User());
  ASSERT_TRUE(hud_->customNotification->gameObject().activeSelf());
  EXPECT_EQ(hud_->customNotificationText->text, "Killed : " + Ai(3).name);
}

}  // namespace orb::test

namespace orb::test {

TEST_F(HudControls, EffectsPlayForTheUsersBlobAndWhatItSees) {
  StartMatch();
  ClearArena();
  Place(User(), {0.0f, 0.0f}, 1000);
  Place(Ai(1), {5.0f, 5.0f}, 1000);       // in view
  Place(Ai(2), {240.0f, 240.0f}, 1000);   // far outside it
  // Centres the view on the origin, where a blob 5 units off on each axis is inside it and one 240
  // off is not. Without this the outcomes would depend on where the camera happened to be.
  gm_->mainCamera->transform().SetPosition(glm::vec3(0.0f, 0.0f, -10.0f));
  Frames(1);
  auto played = [] { return RunStats::Get("effectsPlayed"); };
  int64_t before = played();
  Ai(2).Boost();
  EXPECT_EQ(played(), before);
  Ai(1).Boost();
  EXPECT_EQ(played(), before + 1);
  Seconds(0.2f);
  // Read again because the time just run may have played effects of its own.
  before = played();
  User().Boost();
  EXPECT_EQ(played(), before + 1);
}

}  // namespace orb::test
