// The native command channel: any message text, as the host's native side or
// the automation `native MSG` hands it to the object "AutoAdSettings", is run
// line by line or refused, and afterwards the settings, the ad service and the
// compliance buttons agree.
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzTarget.h"
#include "adglue/APKManager.h"
#include "adglue/AutoAdSettings.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/AdService.h"
#include "platform/services/NativeBridge.h"
#include "platform/ui/UiBuilder.h"

namespace {

struct Scene {
  orb::Engine engine;
  orb::AutoAdSettings* settings = nullptr;
  orb::APKManager* apk = nullptr;
  orb::GameObject* eye = nullptr;

  Scene() {
    using namespace orb;
    Log::SetLevel(LogLevel::Error);
    Engine::BuildScope scope(engine);
    GameObject& canvas = ui::CreateCanvas(engine, "Canvas");
    eye = &ui::CreatePanel(canvas, "EyePanel");
    GameObject& holder = engine.CreateObject("Settings");
    settings = &holder.AddComponent<AutoAdSettings>();
    settings->eyePanel = eye;
    apk = &canvas.AddComponent<APKManager>();
    for (GameObject** slot : {&apk->privacy, &apk->service, &apk->more, &apk->clean}) {
      GameObject& button = ui::CreateRect(canvas, "Holder").gameObject();
      ui::CreateButton(button, "Button", {});
      *slot = &button;
    }
  }
  int Buttons() const {
    return (apk->privacy->activeSelf() ? 8 : 0) | (apk->service->activeSelf() ? 4 : 0) |
           (apk->more->activeSelf() ? 2 : 0) | (apk->clean->activeSelf() ? 1 : 0);
  }
};

Scene& TheScene() {
  static Scene* scene = new Scene;  // lives for the whole run
  return *scene;
}

// True when some line of the message starts with a known key and a space.
bool HasCommandLine(std::string_view msg) {
  size_t start = 0;
  while (start <= msg.size()) {
    const size_t end = msg.find_first_of("\r\n", start);
    const std::string_view line = msg.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line.starts_with("SetPlatform ") || line.starts_with("EyePanel ")) return true;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orb;
  Scene& s = TheScene();
  const std::string msg(fuzz::Text(data, size));
  const AdPlatform platformBefore = s.settings->platform;
  const bool rongYaoBefore = s.settings->isRongYao;
  const bool eyeBefore = s.eye->activeSelf();
  const int buttonsBefore = s.Buttons();

  const bool handled = NativeBridge::SendMessage(s.engine, "AutoAdSettings", "Receiver", msg);

  // Every message ends with a refresh, also one that failed half-way: the ad
  // service works for the platform now set, and the buttons show its mask.
  if (AdService::Platform() != s.settings->platform) std::abort();
  const auto mask = APKManager::MaskFor(static_cast<int>(s.settings->platform), s.settings->isRongYao);
  if (s.Buttons() != (mask ? *mask : buttonsBefore)) std::abort();
  // A message without a command line changes nothing and is not a failure.
  if (!HasCommandLine(msg)) {
    if (!handled || s.settings->platform != platformBefore || s.settings->isRongYao != rongYaoBefore ||
        s.eye->activeSelf() != eyeBefore) {
      std::abort();
    }
  }
  return 0;
}
