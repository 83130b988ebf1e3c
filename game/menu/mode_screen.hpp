#pragma once
// The selection scene's mode screen: which mode buttons the player's progress unlocks and which
// flare marks the newest one (modeselction), the highlighted mode button's animation
// (modeanimator) and the off-road environment buttons (modeoffroads).
#include <cstdint>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace hp::game {

class modeselction : public Component {
  public:
    Ref<GameObject> mode1, mode2, mode3, mode4, mode5, mode6, mode7;
    Ref<GameObject> flare1, falre2, flare3, flare4, flare5, flare6, flare7;
    Ref<GameObject> scrollanim;  // its animator stops 3 seconds after the scene starts

    void start() override;
    void mode_select(int32_t mode);
    void animation1();

  private:
    // Flares 1..last-1 off, `last` on.
    void onlyFlare(int last);
    Ref<GameObject>& flare(int n);
    Ref<GameObject>& modeButton(int n);
};

class modeanimator : public Component {
  public:
    Ref<GameObject> mode1, mode2, mode3, mode4;

    void mode_select(int32_t anim);
};

class modeoffroads : public Component {
  public:
    void modeselect(int32_t m);
};

}  // namespace hp::game
