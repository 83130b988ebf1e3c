#pragma once
// SHOW ME on the failure panel: once the level has been failed twice in a row, the button
// shows, and pressing it makes the driver bot's winning run of the level drive along as a
// ghost when the level starts again (the button's restart follows its ShowMe).
#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace hp::game {

class ShowMeOffer final : public Component {
  public:
    Ref<GameObject> ShowMeButton;

    // Each frame while the panel is up: the failure that opened it is counted at the end of
    // the frame it happened in.
    void update() override;
    void ShowMe();

  private:
    bool offered() const;
};

}  // namespace hp::game
