#pragma once
// The loading screen between the main menu and the selection scene: loads the selection scene
// in the background behind a bar that fills in 10 seconds of game time, however fast the load
// is, and lets the new scene in only when the bar is full.
#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"

namespace hp {
class Slider;
class Text;
}  // namespace hp

namespace hp::game {

class MyLoading : public Component {
  public:
    Ref<Slider> loadingSlider;
    Ref<Text> loadingText;

    void start() override;
    Routine LoadScene();
};

}  // namespace hp::game
