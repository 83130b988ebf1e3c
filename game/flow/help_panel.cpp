#include "game/flow/help_panel.hpp"

#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"

namespace hp::game {

void HelpPanel::onEnable() {
    float& scale = world().time().timeScale;
    // Already stopped (paused, an ad, the level over): there is nothing to hold.
    if (scale <= 0) return;
    heldFrom_ = scale;
    scale = 0;
}

void HelpPanel::onDisable() {
    float& scale = world().time().timeScale;
    if (heldFrom_ > 0 && scale == 0) scale = heldFrom_;
    heldFrom_ = -1;
}

}  // namespace hp::game

using hp::game::HelpPanel;

HP_REGISTER(HelpPanel);
