#pragma once
// A mode's level list in the selection scene: hides the locks of the levels the player has
// reached (capping the mode's counter to the list), and scrolls page by page with its arrow
// buttons and its scroll bar.
#include <cstdint>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace hp {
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
    // The list's pages, in order: the one the scroll value is nearest to shows.
    std::vector<Ref<GameObject>> pages;
    float scrollSpeed = 3;  // scroll values per second at most, towards k

    void awake() override;
    void update() override;
    void NextButton();
    void PreviousButton();

  private:
    Scrollbar* scrollbar() const;
    void step(float by);
    void showPage(float value);
    int shown_ = -1;
};

}  // namespace hp::game
