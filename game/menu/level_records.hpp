#pragma once
// What the selection scene shows of the player's records: a level tile's stars and best time,
// a mode button's star total, and the lock over a mode button that opens with progress.
#include <cstdint>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace hp {
class Button;
class Text;
}  // namespace hp

namespace hp::game {

// Fills its texts when the scene starts. `Level` is the zero-based level of the tile; below 0
// the label stands for the whole mode and shows the mode's star total. An unknown mode number
// leaves the texts as the scene has them.
class LevelRecord final : public Component {
  public:
    int32_t Mode = 0;  // mode number, 1..5
    int32_t Level = -1;
    Ref<Text> StarsText;
    Ref<Text> BestText;  // tiles only: the best time, empty while there is none

    void start() override;
};

// A lock drawn over a button: it goes once the button can be pressed.
class LockCover final : public Component {
  public:
    Ref<Button> Covers;

    void lateUpdate() override;
};

}  // namespace hp::game
