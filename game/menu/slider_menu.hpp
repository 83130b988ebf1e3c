#pragma once
// A mode's level list in the selection scene: hides the locks of the levels the player has
// reached (capping the mode's counter to the list), and scrolls with its arrow buttons.
#include <cstdint>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace hp {
class RectTransform;
class Scrollbar;
}  // namespace hp

namespace hp::game {

enum class scrolltype : int32_t { Horizontal = 0, Vertical = 1 };

class SliderMenu : public Component {
  public:
    std::vector<Ref<GameObject>> Slide_Locks;  // entry i covers the button of level i
    scrolltype ScrollType = scrolltype::Horizontal;
    Ref<Scrollbar> HorizontalScrollbar;
    Ref<Scrollbar> VerticalScrollbar;
    float ScrollStep = 0.25f;
    float k = 0;  // where the last arrow press sends the list
    bool ButtonClicked = false;
    // The list's content and how far it travels between scroll values 0 and 1 (reference units).
    Ref<RectTransform> content;
    float contentTravel = 0;
    float scrollSpeed = 3;  // scroll values per second at most, towards k

    void awake() override;
    void update() override;
    void NextButton();
    void PreviousButton();

  private:
    Scrollbar* scrollbar() const;
    void step(float by);
    float contentOrigin_ = 0;
    bool originKnown_ = false;
};

}  // namespace hp::game
