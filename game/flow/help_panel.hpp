#pragma once
// The level's help panel ("?"): while it is open the level's clock stands still, as under the
// pause panel, so reading the help costs no time. Closing it gives the clock back only if
// nothing else changed the time scale meanwhile.
#include "engine/core/component.hpp"

namespace hp::game {

class HelpPanel final : public Component {
  public:
    void onEnable() override;
    void onDisable() override;

  private:
    float heldFrom_ = -1;  // the time scale it stopped, below 0 while it holds nothing
};

}  // namespace hp::game
