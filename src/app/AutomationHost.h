#pragma once
// The automation channel wired to the platform: pointer, key and text
// injection through Input, UI objects found by name, screenshots from the
// renderer (none without a window), and a "ui" entry in `state`.
#include <memory>

#include "platform/services/Automation.h"

namespace orb {

class Engine;
class Renderer;

// renderer may be null (a headless run: screenshot answers with an error).
Automation::Host MakeAutomationHost(Engine& engine, Renderer* renderer);

// Reports the canvases shown, the objects shown directly on them, and the
// focused control, under "ui". Returns the provider id.
int AddUiStateProvider(Engine& engine);

}  // namespace orb
