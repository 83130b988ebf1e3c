#pragma once
// A scene binding for the analytics handler: placed on the object that shows when a level
// starts, is completed or is failed, it reports that event with the mode and the level number
// the player sees. The level flow itself reports nothing.
#include "engine/core/component.hpp"
#include "engine/reflect/value.hpp"

namespace hp::game {

enum class LevelEvent { Started, Completed, Failed };

class LevelEventReporter final : public Component {
  public:
    LevelEvent Event = LevelEvent::Started;
    void onEnable() override;

  private:
    Routine reportWhenProbed();
    void report();
};

}  // namespace hp::game

HP_ENUM(hp::game::LevelEvent, "Started", "Completed", "Failed");
