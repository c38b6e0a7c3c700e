#pragma once
// The UI sample: a menu-like screen built from the UI toolkit (sliced
// panels, sprite buttons with translated labels, a language selector with
// flags, a nickname field and a settings panel that Escape closes). It shows
// every kind of element and gives the automation tests something to click.
// Reports its own state under "sample".

namespace orb {

class Engine;

void BuildSampleUi(Engine& engine);

}  // namespace orb
