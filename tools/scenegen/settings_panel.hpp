#pragma once
// The settings page (component SettingsPage): volume sliders, vibration / fullscreen / shadow
// toggles, the driving keys, and Defaults / Back / Apply. One full-screen panel, hidden until
// a button calls `Open` on it; laid out for landscape and for portrait screens.
#include <string>
#include <vector>

#include "scene_json.hpp"

namespace scenegen {

// `id` is the panel object's id (buttons elsewhere call call(id, "Open")); children's ids
// start with it. `hideWhileOpen`: object ids the page hides while it shows.
Obj settingsPanel(const std::string& id, const std::vector<std::string>& hideWhileOpen = {});

// A button that opens the panel `panelId`, with the same look as the panels' buttons.
Obj settingsButton(const std::string& id, const std::string& panelId, Json rectTransform);

}  // namespace scenegen
