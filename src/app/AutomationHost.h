#pragma once
// The automation channel wired to the platform: pointer, key and text
// injection through Input, UI objects found by name, screenshots from the
// renderer (none without a window), and a "ui" entry in `state`.
#include <memory>
#include <vector>

#include "platform/services/Automation.h"

namespace orb {

class Engine;
class Renderer;

// renderer may be null (a headless run: screenshot answers with an error).
Automation::Host MakeAutomationHost(Engine& engine, Renderer* renderer);

// Reports the canvases shown, the objects shown directly on them, and the
// focused control, under "ui". Returns the provider id.
int AddUiStateProvider(Engine& engine);

// Reports the match under "game" (state, mode, closing, the user's blob) and
// the stored balance under "coins". Returns the provider ids.
std::vector<int> AddGameStateProviders();

}  // namespace orb
