/*
 * Connects automation requests to the running game through callbacks, and builds JSON snapshots
 * from live engine and match objects. Points cross this boundary in canvas units: the pointer
 * callback multiplies by the picture's scale and the locate callback divides by it, so a located
 * centre can be sent straight back as a pointer position. The callbacks and the UI provider hold
 * the engine by reference and the renderer by pointer, so those objects must outlive their use.
 * The provider ids are what a caller needs to remove the providers again.
 */
#include "app/AutomationHost.h"

#include <filesystem>

#include "match/GameManager.h"
#include "match/PlayerController.h"
#include "menu/ProfileKeys.h"
#include "platform/core/Engine.h"
#include "platform/store/SettingsStore.h"
#include "platform/render/Input.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

namespace orb {
namespace {

// Automation points are 1080-unit canvas coordinates from the top-left; the
// picture has Canvas::ScreenSize() pixels.
float PixelsPerUnit() { return static_cast<float>(ui::Canvas::ScreenSize().y) / 1080.0f; }

// "Name" or "Parent/Child/..." (the first part by name anywhere, active only).
GameObject* Resolve(const Engine& engine, std::string_view name) {
  // Only the first slash splits the name: "A/B/C" looks up "A" in the engine and hands "B/C" to
  // that object's own Find.
  const size_t slash = name.find('/');
  GameObject* first = engine.Find(name.substr(0, slash));
  if (!first || slash == std::string_view::npos) return first;
  return first->Find(name.substr(slash + 1));
}

}  // namespace

Automation::Host MakeAutomationHost(Engine& engine, Renderer* renderer) {
  Automation::Host host;
  host.pointer = [](Automation::PointerPhase phase, glm::vec2 point) {
    const PointerPhase p = phase == Automation::PointerPhase::Press     ? PointerPhase::Down
                           : phase == Automation::PointerPhase::Release ? PointerPhase::Up
                                                                        : PointerPhase::Move;
    // On a picture 2160 pixels high the scale is 2, so the point (100, 50) is injected at pixel
    // (200, 100).
    Input::InjectPointer(p, point * PixelsPerUnit(), 1, -1);
  };
  // Keys by name; "PadA", "PadStart"… are a game controller's buttons.
  host.key = [](std::string_view key, bool down) {
    const GamepadButton button = Input::GamepadButtonFromName(key);
    // Count means the name is no controller button, so controller names are tried before keys.
    // Only the key path can report failure, through InjectKey's result.
    if (button == GamepadButton::Count) return Input::InjectKey(key, down);
    Input::InjectControllerButton(button, down);
    return true;
  };
  host.text = [](const std::string& text) { Input::InjectText(text); };
  host.locate = [&engine](std::string_view name, std::string& error) -> std::optional<glm::vec2> {
    GameObject* object = Resolve(engine, name);
    if (!object || !object->activeInHierarchy()) {
      error = "no UI object \"" + std::string(name) + "\" is shown";
      return std::nullopt;
    }
    const auto* rt = object->GetComponent<ui::RectTransform>();
    if (!rt || !rt->GetCanvas()) {
      error = "\"" + std::string(name) + "\" is not a UI object";
      return std::nullopt;
    }
    return rt->ScreenCenter() / PixelsPerUnit();
  };
  if (renderer) {
    // An empty string reports success; other text is the error.
    host.screenshot = [renderer](const std::string& file) -> std::string {
      if (renderer->Screenshot(file)) return {};
      return "cannot write \"" + file + "\"";
    };
  }
  return host;
}

int AddUiStateProvider(Engine& engine) {
  return Automation::AddStateProvider("ui", [&engine] {
    nlohmann::json canvases = nlohmann::json::array();
    nlohmann::json shown = nlohmann::json::array();
    for (ui::Canvas* canvas : ui::Canvas::Sorted(engine)) {
      if (!canvas->IsActiveAndEnabled()) continue;
      canvases.push_back(canvas->gameObject().name);
      for (GameObject* child : canvas->gameObject().Children()) {
        if (child->activeInHierarchy()) shown.push_back(child->name);
      }
    }
    // "focused" is present even with no selection, where it stays null.
    nlohmann::json ui = {{"canvases", canvases}, {"shown", shown}, {"focused", nullptr}};
    if (const ui::EventSystem* events = ui::EventSystem::Current(); events && events->Selected()) {
      ui["focused"] = events->Selected()->name;
    }
    const glm::ivec2 screen = ui::Canvas::ScreenSize();
    ui["screen"] = {screen.x, screen.y};
    return ui;
  });
}

std::vector<int> AddGameStateProviders() {
  std::vector<int> ids;
  // The explicit return type is needed because the lambda returns both nullptr, which becomes a
  // JSON null, and an object; deduction would reject the mix.
  ids.push_back(Automation::AddStateProvider("game", []() -> nlohmann::json {
    const GameManager* game = GameManager::instance;
    if (!game) return nullptr;
    nlohmann::json out = {{"state", game->currentGameState == GameManager::GameState::Game ? "Game" : "Menu"},
                          {"mode", static_cast<int>(game->currentGameMode)},
                          {"closingArena", game->isClosingArena},
                          {"player", nullptr}};
    // "player" stays null until there is a blob. An inactive blob is still reported in full, with
    // "alive" false.
    if (const PlayerController* player = game->playerInGame) {
      const glm::vec3 p = player->transform().Position();
      out["player"] = {{"name", player->name},
                       {"mass", player->currentMass},
                       {"bombs", player->bombCount},
                       {"alive", player->gameObject().activeInHierarchy()},
                       {"position", {p.x, p.y}}};
    }
    return out;
  }));
  ids.push_back(Automation::AddStateProvider("coins", [] { return Prefs::GetInt(profile::kCoin); }));
  return ids;
}

}  // namespace orb
