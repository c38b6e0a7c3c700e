/*
 * Sends text commands to the ad settings and checks what they change: platform, Honor flag, eye
 * panel, compliance buttons, log and ad service. Messages travel by two ways: Send calls Receiver
 * directly and turns its exception into false, while NativeBridge::SendMessage looks the object up
 * by name and reports a failure in the log. The fixture builds the objects and counts refreshes,
 * so the table and random tests can show that a failing message refreshes as well.
 */
#include <fcntl.h>
#include <unistd.h>

#include <random>

#include "AdGlueFixture.h"
#include "adglue/APKManager.h"
#include "adglue/AutoAdSettings.h"
#include "platform/services/NativeBridge.h"
#include "platform/ui/UiBuilder.h"

namespace orb::test {
namespace {

class NativeCommandTest : public AdGlueTest {
 protected:
  NativeCommandTest() {
    Engine::BuildScope scope(*engine);
    GameObject& canvas = ui::CreateCanvas(*engine, "Canvas");
    eye = &ui::CreatePanel(canvas, "EyePanel");
    GameObject& object = engine->CreateObject("Settings");
    settings = &object.AddComponent<AutoAdSettings>();
    settings->eyePanel = eye;
    apk = &canvas.AddComponent<APKManager>();
    // Each slot is a holder with the button as its child. Visibility is read from the holder,
    // while the press test searches below it for the Button.
    for (GameObject** slot : {&apk->privacy, &apk->service, &apk->more, &apk->clean}) {
      GameObject& holder = ui::CreateRect(canvas, "Holder").gameObject();
      ui::CreateButton(holder, "Button", {});
      *slot = &holder;
    }
    // OnRefresh is static and outlives this object, so the id is kept to take the handler, which
    // captures this, off again.
    refreshId = AutoAdSettings::OnRefresh.Add([this] { ++refreshes; });
    eye->SetActive(false);
  }
  // Runs before the base destructor, so the handler is gone before the engine and its objects are
  // destroyed.
  ~NativeCommandTest() override { AutoAdSettings::OnRefresh.Remove(refreshId); }

  // Sends msg as the native side does; false when the handling failed.
  bool Send(const std::string& msg) {
    // Only NativeCommandError counts as a refused message. An exception of another type passes
    // through and fails the test, which the random messages rely on.
    try {
      settings->Receiver(msg);
      return true;
    } catch (const NativeCommandError&) {
      return false;
    }
  }
  // Packs the four visible states into one number: privacy 8, service 4, more 2, clean 1. So 14 is
  // privacy, service and more, and 9 is privacy and clean.
  int Buttons() const {
    return (apk->privacy->activeSelf() ? 8 : 0) | (apk->service->activeSelf() ? 4 : 0) |
           (apk->more->activeSelf() ? 2 : 0) | (apk->clean->activeSelf() ? 1 : 0);
  }

  GameObject* eye = nullptr;
  AutoAdSettings* settings = nullptr;
  APKManager* apk = nullptr;
  int refreshes = 0;
  int refreshId = 0;
};

// The expected fields describe the state after the whole message, also when ok is false, because
// lines handled before the failure keep their effect.
struct CommandCase {
  const char* name;
  std::string message;
  AdPlatform platform;
  bool rongYao;
  bool eyeShown;
  bool ok;
  std::string logged;  // a line the handling writes; empty: none asked
};

TEST_F(NativeCommandTest, MessagesChangeTheSettingsAsTheirLinesSay) {
  // Single spaces separate fields and neighbouring spaces make empty ones. "SetPlatform Hw  true"
  // therefore has four fields and is too long, while "SetPlatform  Vivo" has three, with an empty
  // platform and Vivo in the flag's place. A lone \r, a lone \n and \r\n end a line alike.
  const std::vector<CommandCase> cases = {
      {"two lines around an empty one", "SetPlatform Mz\r\n\r\nEyePanel true", AdPlatform::Mz, false, true, true, ""},
      {"no space: ignored", "SetPlatform", AdPlatform::Google, false, false, true, ""},
      {"empty value logs the current platform", "SetPlatform ", AdPlatform::Google, false, false, true,
       "Current Platform:Google - IsRongYao:False"},
      {"a number names a platform", "SetPlatform 104", AdPlatform::Google, false, false, true,
       "不支持自动设置的平台 :Google"},
      {"a bad flag drops the later lines", "SetPlatform Hw yes\nEyePanel true", AdPlatform::Hw, false, false, false,
       ""},
      {"too many fields for EyePanel", "EyePanel true false", AdPlatform::Google, false, false, true,
       "Invalid Cmd:\nEyePanel true false"},
      {"too many fields for SetPlatform", "SetPlatform Hw  true", AdPlatform::Google, false, false, true,
       "Invalid Cmd:\nSetPlatform Hw  true"},
      {"a leading space makes an empty key", "  SetPlatform Vivo", AdPlatform::Google, false, false, true, ""},
      {"two spaces make an empty platform field", "SetPlatform  Vivo", AdPlatform::Google, false, false, false, ""},
      {"keys are case-sensitive", "setplatform Vivo", AdPlatform::Google, false, false, true, ""},
      {"platform names are case-sensitive", "SetPlatform vivo", AdPlatform::Google, false, false, false, ""},
      {"mixed line ends, flags in any case", "SetPlatform Oppo\rEyePanel TRUE\n", AdPlatform::Oppo, false, true, true,
       ""},
      {"a number beyond 32 bits", "SetPlatform 99999999999", AdPlatform::Google, false, false, false, ""},
      {"any 32-bit number is taken", "SetPlatform -7", static_cast<AdPlatform>(-7), false, false, true,
       "不支持自动设置的平台 :-7"},
      {"platform and Honor flag", "SetPlatform Hw true", AdPlatform::Hw, true, false, true, ""},
      {"white space around a flag", "EyePanel \tTrue\t", AdPlatform::Google, false, true, true, ""},
      {"spaces around a flag split into fields", "EyePanel  true ", AdPlatform::Google, false, false, true,
       "Invalid Cmd:\nEyePanel  true "},
      {"empty value logs the panel's state", "EyePanel ", AdPlatform::Google, false, false, true, "False"},
      {"unknown keys are skipped", "Volume 3\nEyePanel true", AdPlatform::Google, false, true, true, ""},
      {"an empty message", "", AdPlatform::Google, false, false, true, ""},
      {"lines before a failure stay done", "SetPlatform Vivo\nSetPlatform 12x\nEyePanel true", AdPlatform::Vivo,
       false, false, false, ""},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from Google, no flag and a hidden panel, so a row that expects these
    // values after a message shows that the message left them alone.
    settings->platform = AdPlatform::Google;
    settings->isRongYao = false;
    eye->SetActive(false);
    refreshes = 0;
    lines.clear();
    EXPECT_EQ(Send(c.message), c.ok);
    EXPECT_EQ(settings->platform, c.platform);
    EXPECT_EQ(settings->isRongYao, c.rongYao);
    EXPECT_EQ(eye->activeSelf(), c.eyeShown);
    // One refresh per message, not per line: two commands, an empty message and a failing one give
    // the same count.
    EXPECT_EQ(refreshes, 1);
    if (!c.logged.empty()) {
      EXPECT_TRUE(Logged(c.logged)) << c.logged;
    }
    // Every refresh hands the platform to the ad service.
    EXPECT_EQ(AdService::Platform(), c.platform);
  }
}

TEST_F(NativeCommandTest, EachPlatformShowsItsComplianceButtons) {
  struct MaskCase {
    const char* message;
    int buttons;
  };
  // The rows share one settings object with no reset between them, so their order matters. Google
  // expects 8 only because Xm came before it, and W4399 expects 14 because Oppo did.
  const std::vector<MaskCase> cases = {
      {"SetPlatform Hw false", 9}, {"SetPlatform Hw true", 8}, {"SetPlatform Oppo", 14},
      {"SetPlatform Vivo", 12},    {"SetPlatform Xm", 8},
      // Unsupported: the buttons stay as the previous platform left them.
      {"SetPlatform Google", 8},   {"SetPlatform Oppo", 14},  {"SetPlatform W4399", 14},
      // The flag matters under Hw only.
      {"SetPlatform Oppo false", 14},
      // Hw with a bad flag: the platform changed, the flag did not (false).
      {"SetPlatform Hw yes", 9},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.message);
    // The result is not checked because the last row fails on purpose and still has to change the
    // buttons.
    Send(c.message);
    EXPECT_EQ(Buttons(), c.buttons);
  }
  // An empty result means that the platform has no mask of its own and the buttons are left alone.
  // Only four numbers in this range have one.
  for (int p = 100; p <= 117; ++p) {
    const auto mask = APKManager::MaskFor(p, false);
    const bool followed = p == 100 || p == 102 || p == 103 || p == 106;
    EXPECT_EQ(mask.has_value(), followed) << p;
  }
}

TEST_F(NativeCommandTest, TheComplianceButtonsAskTheAdService) {
  // Oppo shows privacy, service and more (mask 14), the three buttons pressed below.
  Send("SetPlatform Oppo");
  int pages = 0;
  AdService::Presenter presenter;
  presenter.showPage = [&pages](AdService::Page) { ++pages; };
  AdService::SetPresenter(presenter);
  for (GameObject* holder : {apk->privacy, apk->service, apk->more}) {
    ASSERT_TRUE(holder->GetComponentInChildren<ui::Button>()->Press());
  }
  EXPECT_EQ(pages, 3);
  // The service keeps its own count besides calling the presenter, and both must agree.
  EXPECT_EQ(AdService::GetCounts().compliancePages, 3);
}

TEST_F(NativeCommandTest, TheNativeSideReachesTheObjectByNameAndALaterCopyRemovesItself) {
  // The fixture created this object as "Settings". The component renames it, because the native
  // side addresses it by this name.
  EXPECT_EQ(settings->gameObject().name, "AutoAdSettings");
  EXPECT_TRUE(settings->gameObject().IsPersistent());
  // The later scene builds a second copy under the same name and sets another platform on it, so a
  // mix-up of the two would show.
  engine->RegisterScene(3, "Later", [](Engine& e) {
    e.CreateObject("AutoAdSettings").AddComponent<AutoAdSettings>().platform = AdPlatform::Xm;
  });
  engine->LoadSceneAsync(3);
  Frames(2);
  EXPECT_EQ(AutoAdSettings::Instance(), settings);
  EXPECT_TRUE(NativeBridge::SendMessage(*engine, "AutoAdSettings", "Receiver", "SetPlatform Vivo"));
  // The value is read from the first object, which proves that the lookup by name did not end at
  // the later copy.
  EXPECT_EQ(settings->platform, AdPlatform::Vivo);
  // A failing message is reported, not thrown at the native side.
  EXPECT_FALSE(NativeBridge::SendMessage(*engine, "AutoAdSettings", "Receiver", "EyePanel maybe"));
  EXPECT_FALSE(NativeBridge::SendMessage(*engine, "Nobody", "Receiver", "EyePanel true"));
}

// The native side's values are outside input: an error line quotes at most
// the first 40 bytes of one, cut between characters, however long it is.
TEST_F(NativeCommandTest, ErrorLinesQuoteAtMostFortyBytesOfAValue) {
  const std::string huge(100000, 'x');
  const std::string accents = [] {
    std::string s;
    for (int i = 0; i < 50000; ++i) s += "\xc3\xa9";  // é
    return s;
  }();
  struct QuoteCase {
    const char* name;
    std::string message;
    std::string line;  // the whole error line, markup removed
  };
  // A quote holds 37 bytes and "...", 40 in all. For too many fields the quote starts after the
  // key: "a " and 35 x make 37, as do "Hw true " (8 bytes) and 29 x. With two-byte characters byte
  // 37 would split the nineteenth, so the cut moves back to 36.
  const std::vector<QuoteCase> cases = {
      {"too many fields", "EyePanel a " + huge, "Invalid Cmd:\nEyePanel a " + std::string(35, 'x') + "..."},
      {"too many fields for SetPlatform", "SetPlatform Hw true " + huge,
       "Invalid Cmd:\nSetPlatform Hw true " + std::string(29, 'x') + "..."},
      {"a bad platform", "SetPlatform " + huge,
       "Native message to AutoAdSettings.Receiver failed: \"" + std::string(37, 'x') + "...\" is not a store platform"},
      {"a bad flag", "SetPlatform Hw " + huge,
       "Native message to AutoAdSettings.Receiver failed: \"" + std::string(37, 'x') + "...\" is not true or false"},
      // 18 two-byte characters fit before the cut at 37 bytes.
      {"cut between characters", "EyePanel " + accents,
       "Native message to AutoAdSettings.Receiver failed: \"" + accents.substr(0, 36) + "...\" is not true or false"},
      {"a short value is quoted whole", "EyePanel maybe",
       "Native message to AutoAdSettings.Receiver failed: \"maybe\" is not true or false"},
  };
  for (const QuoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    // Goes through the bridge instead of Send because the bridge writes the "Native message to"
    // line. Its result is ignored, since too many fields is logged without being a failure.
    NativeBridge::SendMessage(*engine, "AutoAdSettings", "Receiver", c.message);
    std::vector<std::string> errors;
    for (const Line& l : lines) {
      if (l.level == LogLevel::Error) errors.push_back(l.text);
    }
    // Comparing the whole list also demands that exactly one error line was written.
    EXPECT_EQ(errors, std::vector<std::string>{c.line});
  }
  // Names the native side addresses are quoted short too.
  lines.clear();
  EXPECT_FALSE(NativeBridge::SendMessage(*engine, huge, "Receiver", "EyePanel true"));
  // Must stop the test on a mismatch, since lines[0] does not exist when nothing was logged.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "Native message: no active object \"" + std::string(37, 'x') + "...\" to take Receiver");
}

// Random and mutated messages: none may crash, each raises one refresh, and
// the settings stay within what commands can set.
TEST_F(NativeCommandTest, AHundredThousandRandomAndMutatedMessages) {
  const std::vector<std::string> seeds = {
      "SetPlatform Hw true", "SetPlatform Vivo", "EyePanel false", "SetPlatform Mz\r\n\r\nEyePanel true",
      "SetPlatform 104",     "EyePanel TRUE",    "SetPlatform ",   "SetPlatform Hw yes\nEyePanel true",
  };
  // The letters come from real commands, so keys and flags can form by chance. Signs, line ends, a
  // control byte, braces and \xff, which never occurs in UTF-8, are mixed in.
  const std::string alphabet = "SetPlatformEyePanel truefalseTRUEHwOppoVivoXm0123456789-+ \r\n\t\x01\xff{}";
  // A fixed seed gives the same messages in each run, so a failure can be repeated.
  std::mt19937 rng(20261224);
  // Gives 0 to n - 1. n must not be 0, as the remainder would be undefined.
  auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
  // The flood of error lines goes nowhere.
  const int savedErr = dup(STDERR_FILENO);
  const int devNull = open("/dev/null", O_WRONLY);
  dup2(devNull, STDERR_FILENO);
  lines.clear();
  lines.shrink_to_fit();
  // The fixture's observer stores each line it sees. Clearing the list on each line keeps it from
  // growing over all the messages.
  const int observerOff = Log::AddObserver([this](LogLevel, std::string_view) { lines.clear(); });
  constexpr int kMessages = 100000;
  int failures = 0;
  for (int i = 0; i < kMessages; ++i) {
    std::string msg;
    // Even rounds build 0 to 47 random characters. Odd rounds take a valid or nearly valid seed
    // and edit it one to four times, which reaches deeper into the parsing.
    if (i % 2 == 0) {
      const size_t length = pick(48);
      for (size_t k = 0; k < length; ++k) msg += alphabet[pick(alphabet.size())];
    } else {
      msg = seeds[pick(seeds.size())];
      const size_t edits = 1 + pick(4);
      for (size_t e = 0; e < edits; ++e) {
        // The position may be one past the last character. Inserting there appends, but there is
        // no character to remove or overwrite, hence the checks in cases 1 and 3.
        const size_t at = msg.empty() ? 0 : pick(msg.size() + 1);
        switch (pick(4)) {
          case 0: msg.insert(at, 1, alphabet[pick(alphabet.size())]); break;
          case 1: if (at < msg.size()) msg.erase(at, 1); break;
          case 2: msg.insert(at, seeds[pick(seeds.size())] + "\n"); break;
          case 3: if (at < msg.size()) msg[at] = static_cast<char>(rng()); break;
        }
      }
    }
    const int before = refreshes;
    if (!Send(msg)) ++failures;
    // Holds whether Send succeeded or not, so listeners hear of a message that failed halfway too.
    ASSERT_EQ(refreshes, before + 1) << msg;
  }
  Log::RemoveObserver(observerOff);
  // stderr must be put back from the saved copy before that copy is closed.
  dup2(savedErr, STDERR_FILENO);
  close(savedErr);
  close(devNull);
  // Together the two bounds show that the mix reached both the accepting and the refusing paths.
  EXPECT_GT(failures, 0);
  EXPECT_LT(failures, kMessages);
  // The channel still works afterwards.
  EXPECT_TRUE(Send("SetPlatform Hw true\nEyePanel true"));
  EXPECT_EQ(settings->platform, AdPlatform::Hw);
  EXPECT_TRUE(settings->isRongYao);
  EXPECT_TRUE(eye->activeSelf());
}

}  // namespace
}  // namespace orb::test
