#pragma once
// REPLAY on the pause panel: plays the level's last run back with the game's cameras (the
// window does the playing, engine/scenario/run_watch.hpp), then the level starts again. The
// button is greyed out while the level has no last run this build can play.
#include "engine/core/component.hpp"

namespace hp::game {

class ReplayOffer final : public Component {
  public:
    // The panel shows the button: whether there is a run to watch is looked up then.
    void onEnable() override;
    void Replay();
};

}  // namespace hp::game
