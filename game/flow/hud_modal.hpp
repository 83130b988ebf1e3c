#pragma once
// The level HUD's one rule: one modal panel at a time. While a panel is up, the panels below
// it and the HUD (buttons, pedals, banners, readouts) are neither drawn nor clickable: their
// images, texts and controls are disabled, and enabled again once no panel is up. Objects are
// never deactivated here, so the level flow's own showing and hiding stays authoritative.
//
// It also fills the HUD's texts: why the level failed, the time, best time and stars on completion,
// hits left (car parking) and the car's speed and gear.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace hp {
class Text;
}

namespace hp::game {

class LevelUiController;

class HudModal final : public Component {
  public:
    Ref<GameObject> Controller;           // the object carrying the mode's UI controller
    std::vector<Ref<GameObject>> Panels;  // highest first: the first one up wins
    std::vector<Ref<GameObject>> Hud;     // hidden while any panel is up
    Ref<Text> FailReasonText;
    Ref<Text> ResultText;
    Ref<Text> StarsText;  // the completed level's stars
    Ref<Text> HitsText;   // car parking
    Ref<Text> SpeedText;  // cars

    void lateUpdate() override;

    // Whether `o` is hidden by the rule right now.
    bool hides(const GameObject& o) const;

  private:
    LevelUiController* controller() const;
    void hideUnder(GameObject& o);
    void restore();
    void fillTexts(const LevelUiController* ui);

    std::vector<Ref<Component>> disabled_;
    std::vector<Ref<GameObject>> hidden_;
};

}  // namespace hp::game
