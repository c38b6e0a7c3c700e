/*
 * Runs the startup scene, the change to the game scene and the ad services around them, frame by
 * frame in game time. Start loads the startup scene, whose notice waits for the loading work and a
 * minimum time before the game scene is built. Tests change data, options and loading work before
 * Start, because the scene builder reads them when the scene loads. The ad objects outlive scene
 * changes, so a second start must find them again. The eye panel's schedule is tested on the bare
 * engine without these scenes.
 */
#include "AdGlueFixture.h"
#include "adglue/AdStandIn.h"
#include "adglue/AgreementHealth.h"
#include "adglue/AutoAdSettings.h"
#include "adglue/EyeManager.h"
#include "adglue/StartupLoading.h"
#include "adglue/StartupScene.h"
#include "platform/services/Audio.h"
#include "platform/services/AudioSource.h"
#include "platform/render/TextRasterizer.h"
#include "platform/services/Localization.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

namespace orb::test {
namespace {

class StartupSceneTest : public AdGlueTest {
 protected:
  StartupSceneTest() {
    Audio::Init(false);
    // Registers the clip's name without sample data, which is enough for the source to play it as
    // the loop.
    Audio::LoadSound("music.main", {});
    // The loading work is held in static state. It is cleared here and in the destructor, so work
    // added by one test cannot hold up the notice in another.
    StartupLoading::Clear();
    data = LoadStartupSceneData();
    // With no minimum time, only the 0.1 s wait and the loading work keep the notice up.
    data.minimumNoticeSeconds = 0.0f;
    // The lambda captures this and reads data and options at load time, so changes made before
    // Start take effect.
    engine->RegisterScene(kStartupSceneBuildIndex, "Startup",
                          [this](Engine& e) { BuildStartupScene(e, data, options); });
    engine->RegisterScene(2, "Game", [this](Engine& e) {
      ++gameSceneBuilds;
      BuildGameSceneAdGlue(e);
    });
  }
  ~StartupSceneTest() override {
    StartupLoading::Clear();
    Audio::Shutdown();
  }

  // The load is only requested at first and the scene is swapped in during the next frame. After
  // that one frame the startup objects exist.
  void Start() {
    engine->LoadSceneAsync(kStartupSceneBuildIndex);
    Frames(1);
  }
  // Looks at root objects only, so an object of this name deeper in the tree is not counted.
  std::vector<GameObject*> Named(std::string_view name) const {
    std::vector<GameObject*> found;
    for (GameObject* root : engine->RootObjects()) {
      if (root->name == name) found.push_back(root);
    }
    return found;
  }
  // Adds up the sources under all objects of that name, so both a second object and a second
  // source on the same object would show.
  size_t MusicSources() const {
    size_t n = 0;
    for (GameObject* o : Named("AdAndMusic")) n += o->GetComponentsInChildren<AudioSource>(true).size();
    return n;
  }

  StartupSceneData data;
  StartupSceneOptions options{.windowed = false};
  int gameSceneBuilds = 0;
};

TEST_F(StartupSceneTest, FirstStartMakesOneAdAndMusicPlayingTheClipInALoop) {
  Start();
  ASSERT_EQ(Named("AdAndMusic").size(), 1u);
  GameObject* adAndMusic = Named("AdAndMusic").front();
  EXPECT_TRUE(adAndMusic->IsPersistent());
  EXPECT_NE(adAndMusic->GetComponent<TimerRunCode>(), nullptr);
  const AudioSource* source = adAndMusic->GetComponent<AudioSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->loop);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(Audio::LoopName(), "music.main");
  EXPECT_TRUE(TimerMgr::Instance().HasKey("ShowCustomAd30s"));
  EXPECT_EQ(AgreementHealth::ad_Obj30SRun, adAndMusic);
}

TEST_F(StartupSceneTest, ASecondStartMakesNoSecondObjectTimerOrMusic) {
  Start();
  // Half a second, well past the 0.1 s wait, so the game scene is running when the timers are
  // counted.
  Frames(30);
  ASSERT_EQ(engine->ActiveSceneName(), "Game");
  const size_t timers = TimerMgr::Instance().Count();
  // AdAndMusic is persistent and still there when the startup scene is built again, so the build
  // has to reuse it.
  Start();
  EXPECT_EQ(engine->ActiveSceneName(), "Startup");
  EXPECT_EQ(Named("AdAndMusic").size(), 1u);
  EXPECT_EQ(MusicSources(), 1u);
  EXPECT_EQ(TimerMgr::Instance().Count(), timers);
  EXPECT_EQ(Named("AdCanvas").size(), 1u);
  // The ad layer (settings, eye, overlay) is built once per run.
  EXPECT_EQ(Named("EyeManager").size(), 1u);
  EXPECT_EQ(Named("AutoAdSettings").size(), 1u);
}

TEST_F(StartupSceneTest, TheGameSceneLoadsATenthOfASecondAfterTheFirstFrame) {
  Start();
  const GameObject* notice = engine->Find("HealthNotice");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->activeInHierarchy());
  EXPECT_FALSE(engine->Find("AgreementPanel", true)->activeSelf());
  // Start has already run the first frame, so the time is measured from the notice's first
  // showing.
  const double shownAt = engine->GameTime();
  while (engine->ActiveSceneName() == "Startup" && engine->GameTime() < 5.0) Frames(1);
  // The loop also ends after 5 s of game time, so this check tells a real scene change from a
  // timeout.
  EXPECT_EQ(engine->ActiveSceneName(), "Game");
  EXPECT_EQ(gameSceneBuilds, 1);
  // 0.1 s of waiting, then the load is asked and swaps in on the next frame.
  EXPECT_NEAR(engine->GameTime() - shownAt, 0.1 + 2.0 / 60.0, 1.5 / 60.0);
}

TEST_F(StartupSceneTest, TheNoticeStaysUpWithItsProgressUntilTheLoadingWorkIsDone) {
  int steps = 0;
  // Each call reports 1/50 more and the 50th returns 1.0, which means done.
  StartupLoading::Add({"slow", 1.0f, [&steps] { return static_cast<float>(++steps) / 50.0f; }});
  Start();
  Frames(20);
  EXPECT_EQ(engine->ActiveSceneName(), "Startup");
  const auto* ah = engine->Find("AgreementHealth")->GetComponent<AgreementHealth>();
  // Twenty-one frames have run with Start's own. At one step a frame that is 21/50 = 0.42, and the
  // bounds leave room for a shown value that lags behind.
  EXPECT_GT(ah->shownProgress, 0.1f);
  EXPECT_LT(ah->shownProgress, 0.6f);
  EXPECT_NE(engine->Find("ProgressText")->GetComponent<ui::Text>()->text.find('%'), std::string::npos);
  Frames(60);
  EXPECT_EQ(engine->ActiveSceneName(), "Game");
  // Exactly 50: the work is not called again once it has reported 1.0.
  EXPECT_EQ(steps, 50);
}

TEST_F(StartupSceneTest, AWindowedStartKeepsTheNoticeUpForItsMinimumTime) {
  options.windowed = true;
  data.minimumNoticeSeconds = 1.0f;
  Start();
  // 51 frames with Start's own are 0.85 s, short of the minimum of 1 s. The 30 that follow bring
  // it to 1.35 s, past the minimum and the short wait.
  Frames(50);
  EXPECT_EQ(engine->ActiveSceneName(), "Startup");
  Frames(30);
  EXPECT_EQ(engine->ActiveSceneName(), "Game");
}

TEST_F(StartupSceneTest, TheAdTimerFiresEvery30000SecondsOfGameTime) {
  Start();
  Frames(10);
  const long before = AdService::GetCounts().interstitials2;
  // Frames of the longest length the engine counts.
  const float frame = engine->Config().maxDeltaTime;
  // The period in frames, rounded down. Stopping 50 frames short and then running 60 passes the
  // due time by about ten frames, so rounding cannot hide or double the call.
  const int framesPerPeriod = static_cast<int>(30000.0f / frame);
  Frames(framesPerPeriod - 50, frame);
  EXPECT_EQ(AdService::GetCounts().interstitials2, before);
  Frames(60, frame);
  EXPECT_EQ(AdService::GetCounts().interstitials2, before + 1);
  EXPECT_TRUE(Logged("广而告之AllAdCall"));
}

TEST_F(StartupSceneTest, AMissingMusicClipIsLoggedAndTheRestGoesOn) {
  data.musicClip.clear();
  Start();
  EXPECT_TRUE(Logged("bGmusicClip  is null"));
  // Without a clip no source is made at all, but the ad timer and the scene change do not depend
  // on it.
  EXPECT_EQ(MusicSources(), 0u);
  EXPECT_TRUE(TimerMgr::Instance().HasKey("ShowCustomAd30s"));
  Frames(20);
  EXPECT_EQ(engine->ActiveSceneName(), "Game");
}

TEST_F(StartupSceneTest, AgreeingStoresTheAgreementClosesThePanelAndRunsTheNoticeAgain) {
  Start();
  // The panel starts inactive, so the search needs the second argument to find it.
  GameObject* panel = engine->Find("AgreementPanel", true);
  panel->SetActive(true);
  engine->Find("HealthNotice", true)->SetActive(false);
  ASSERT_TRUE(engine->Find("AgreeButton")->GetComponent<ui::Button>()->Press());
  EXPECT_EQ(Prefs::GetInt("1001"), 1);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(engine->Find("HealthNotice")->activeInHierarchy());
  // Declining does nothing.
  panel->SetActive(true);
  // The press itself is accepted, so the panel staying open comes from the decline action and not
  // from a dead button.
  ASSERT_TRUE(engine->Find("DeclineButton")->GetComponent<ui::Button>()->Press());
  EXPECT_TRUE(panel->activeSelf());
}

TEST_F(StartupSceneTest, ThePrivacyPolicyIsWrittenInEveryLanguageAndFitsItsPage) {
  Localization::Start();
  Start();
  // The page as it is drawn (one pixel per unit on a 1080-pixel-high screen).
  auto fits = [](const ui::Text& t, const std::string& text) {
    // Takes font, size, weight and wrap width from the text component, so the measured picture
    // matches the page.
    TextStyle style;
    style.family = t.font;
    style.pixelSize = t.fontSize;
    style.bold = t.bold;
    style.wrapWidth = static_cast<int>(t.rectTransform()->Size().x);
    const auto picture = TextRasterizer::Shared().Render(text, style);
    // The picture keeps a pixel of margin on each side of the glyphs.
    const glm::vec2 room = t.rectTransform()->Size() + glm::vec2(2.0f);
    EXPECT_LE(picture->width, room.x) << t.gameObject().name;
    EXPECT_LE(picture->height, room.y) << t.gameObject().name;
    // A text can fit its box and still lack characters in the font, so missing glyphs are counted
    // separately.
    EXPECT_EQ(TextRasterizer::Shared().MissingGlyphs(text, style), 0) << t.gameObject().name;
  };
  const ui::Text& agreement = *engine->Find("PrivacyText", true)->GetComponent<ui::Text>();
  for (const std::string& language : Localization::LanguageNames()) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(Localization::SetCurrentLanguage(language));
    const std::string text = PrivacyContent::PrivacyText();
    // English is the source text itself. In another language, getting the same text back would
    // mean that no translation was found.
    if (language != "English") {
      EXPECT_NE(text, PrivacyContent::str);
    }
    // It opens with its heading, the translated title of the page.
    EXPECT_EQ(text.substr(0, text.find("\n\n")), Localization::GetTranslation("Privacy Policy").value_or(""));
    fits(agreement, text);
    AdService::ShowPrivacyPolicy({});
    GameObject* page = engine->Find("PrivacyPolicyPage");
    ASSERT_NE(page, nullptr);
    const ui::Text& body = *page->Find("Card")->Find("Text")->GetComponent<ui::Text>();
    // The page's body leaves out the heading: it starts after the first blank line, and the 2
    // skips both line breaks.
    EXPECT_EQ(body.text, text.substr(text.find("\n\n") + 2));
    fits(body, body.text);
    // Closed in each round so that the next language opens the page afresh.
    ASSERT_TRUE(page->Find("Card")->Find("CloseButton")->GetComponent<ui::Button>()->Press());
  }
  // The chosen language is shared state and must not carry over into other tests.
  Localization::Reset();
}

TEST_F(StartupSceneTest, TheRewardedVideoCountsDownAndSendsTheRewardBack) {
  Start();
  Frames(20);
  int rewards = 0;
  AdService::AddNativeHandler("id-1", [&rewards](const std::string&) { ++rewards; });
  AdService::ShowRewardedVideo({"id-1"});
  GameObject* overlay = engine->Find("VideoAdPanel");
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(engine->Find("Countdown")->GetComponent<ui::Text>()->text, "Reward in 5 s");
  // 240 frames are 4 s of the 5 s countdown, so one second is left and no reward is due.
  Frames(60 * 4);
  EXPECT_EQ(rewards, 0);
  EXPECT_EQ(engine->Find("Countdown")->GetComponent<ui::Text>()->text, "Reward in 1 s");
  // One frame more than a second, so rounding in the summed frame times cannot leave the countdown
  // just short of its end.
  Frames(61);
  EXPECT_EQ(rewards, 1);
  EXPECT_FALSE(overlay->activeSelf());
  EXPECT_EQ(AdService::GetCounts().rewardsSent, 1);

  // Closed early: no reward.
  AdService::ShowRewardedVideo({"id-1"});
  Frames(60);
  ASSERT_TRUE(engine->Find("CloseVideoButton")->GetComponent<ui::Button>()->Press());
  // Longer than a full countdown, so one that kept running after the close would show up as a
  // second reward.
  Frames(60 * 6);
  EXPECT_EQ(rewards, 1);
  EXPECT_FALSE(overlay->activeSelf());
  EXPECT_EQ(AdService::GetCounts().videosClosedEarly, 1);
}

TEST_F(StartupSceneTest, CleaningThePackageDataAsksFirst) {
  Start();
  int cleans = 0;
  // The hook is static and this lambda refers to a local variable, so it is cleared at the end of
  // the test.
  AdStandIn::cleanAndRestart = [&cleans] { ++cleans; };
  AdService::CleanPackageData();
  GameObject* confirm = engine->Find("CleanConfirmPanel");
  ASSERT_NE(confirm, nullptr);
  engine->Find("CleanNoButton")->GetComponent<ui::Button>()->Press();
  EXPECT_EQ(cleans, 0);
  EXPECT_FALSE(confirm->activeSelf());
  AdService::CleanPackageData();
  engine->Find("CleanYesButton")->GetComponent<ui::Button>()->Press();
  EXPECT_EQ(cleans, 1);
  AdStandIn::cleanAndRestart = nullptr;
}

TEST_F(StartupSceneTest, TheGameSceneHidesTheStartUpScreensAndDeliversLaunchMessagesInOrder) {
  int hidden = 0;
  // These wait in static state until the game scene delivers them. The third one fails on purpose
  // and must not stop the one behind it.
  GameScene::pendingNativeMessages = {"SetPlatform Vivo", "SetPlatform Oppo\nEyePanel true", "EyePanel maybe",
                                      "SetPlatform Xm"};
  Start();
  AdService::Presenter p;  // the stand-in's own presenter is replaced for the count
  p.hideLoadingPanel = [&hidden] { ++hidden; };
  p.hideLog = [&hidden] { ++hidden; };
  AdService::SetPresenter(p);
  while (engine->ActiveSceneName() == "Startup" && engine->GameTime() < 5.0) Frames(1);
  Frames(3);
  EXPECT_EQ(hidden, 2);
  EXPECT_TRUE(GameScene::pendingNativeMessages.empty());
  // Xm comes last, so this shows both the order and that delivery went on after the failing
  // message.
  EXPECT_EQ(AutoAdSettings::Instance()->platform, AdPlatform::Xm);
  // Set by the second message. The failing "EyePanel maybe" after it left the panel as it was.
  EXPECT_TRUE(AutoAdSettings::Instance()->EyePanelActive());
  // The game scene's compliance buttons follow the platform (Xm: privacy only).
  EXPECT_TRUE(engine->Find("PrivacyPolicyButton", true)->activeSelf());
  EXPECT_FALSE(engine->Find("CleanDataButton", true)->activeSelf());
}

class EyeManagerTest : public AdGlueTest {};

TEST_F(EyeManagerTest, ShowsAt180And300And420SecondsAndHideEyeHidesThePanel) {
  GameObject& panel = engine->CreateObject("EyePanel");
  GameObject& object = engine->CreateObject("Eye");
  auto& eye = object.AddComponent<EyeManager>();
  eye.eyePanel = &panel;
  EXPECT_EQ(EyeManager::Instance(), &eye);
  EXPECT_TRUE(object.IsPersistent());
  Frames(1);  // first frame: panel hidden, the schedule starts
  EXPECT_FALSE(panel.activeSelf());
  const double start = engine->GameTime();
  std::vector<double> shows;
  long seen = 0;
  // The showings are 120 s apart after the first at 180 s. Stopping at 430 s takes in three and
  // ends long before a fourth at 540 s.
  while (engine->GameTime() - start < 430.0) {
    Frames(1, 0.05f);
    if (AdService::GetCounts().interstitials != seen) {
      seen = AdService::GetCounts().interstitials;
      shows.push_back(engine->GameTime() - start);
      if (shows.size() == 1) {
        EXPECT_TRUE(panel.activeSelf());
        // Hidden only after the first showing, so the active panel at the end proves that a later
        // showing brings it back.
        eye.HideEye();
      }
    }
  }
  ASSERT_EQ(shows.size(), 3u);
  // A showing is noticed at the end of a 0.05 s frame, so it can be seen up to one frame late.
  EXPECT_NEAR(shows[0], 180.0, 0.06);
  EXPECT_NEAR(shows[1], 300.0, 0.06);
  EXPECT_NEAR(shows[2], 420.0, 0.06);
  EXPECT_TRUE(panel.activeSelf());  // shown again at 300 s
  EXPECT_EQ(Count("ShowEye"), 3);
  EXPECT_EQ(Count("RepeatEye"), 3);
  EXPECT_EQ(Count("HideEye"), 1);
}

TEST_F(EyeManagerTest, ASecondSchedulerRunsBesideTheFirstAndIsTheInstance) {
  auto& first = engine->CreateObject("Eye").AddComponent<EyeManager>();
  first.firstTime = 1.0f;
  first.repeatTime = 1.0f;
  auto& second = engine->CreateObject("Eye").AddComponent<EyeManager>();
  second.firstTime = 1.0f;
  second.repeatTime = 1.0f;
  // The newest scheduler becomes the instance and the older one keeps running, unlike
  // AutoAdSettings, where the later copy removes itself.
  EXPECT_EQ(EyeManager::Instance(), &second);
  Frames(1);
  // The frame before starts the schedules. Four quarters add up to exactly 1 s in floating point,
  // so both showings fall due here.
  Frames(4, 0.25f);
  EXPECT_EQ(AdService::GetCounts().interstitials, 2);
  EXPECT_EQ(first.showings, 1);
  EXPECT_EQ(second.showings, 1);
}

}  // namespace
}  // namespace orb::test
