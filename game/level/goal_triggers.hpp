#pragma once
// Goal triggers of car parking, bike parking and off-road: the player's vehicle entering the
// goal volume freezes it, switches to the orbit camera, fills the goal-progress image and, five
// seconds of game time later, announces the win. The three classes share GoalTrigger and differ
// by a row of GoalRules.
#include <cstdint>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "game/foundation/modes.hpp"

namespace hp {
class Image;
}

namespace hp::game {

class LevelUiController;
class MarkerLevelSetup;

struct GoalRules {
    Mode mode;
    // The entering object loses its first box collider, so it cannot enter again.
    bool disablesEntrant;
    // Child path under vehicles[0] of the part hidden at entry (second index -1: one level).
    int partChild;
    int partGrandchild;
    // The entry raises the mode's unlocked-level counter.
    bool raisesCounter;
};

class GoalTrigger : public Component {
  public:
    static constexpr float fillPerFrame = 0.005f;
    static constexpr float successDelay = 5;

    void update() override;
    void onTriggerEnter(Collider& other) override;

    // The win announcement, by delayed call.
    void Successfunc();

  protected:
    GoalTrigger(const GoalRules& rules, const ModeInfo& mode) : rules_(rules), mode_(mode) {}

    virtual LevelUiController& levelUi() const = 0;
    virtual MarkerLevelSetup& levelSetup() const = 0;

  private:
    void raiseCounter();
    const GoalRules& rules_;
    const ModeInfo& mode_;
    Ref<Image> fill_;  // the goal-progress object's image, kept between frames
};

// A mode's goal trigger, wired to the mode's UI and setup controllers.
template <class Self, Mode M>
class GoalTriggerFor : public GoalTrigger {
  public:
    static inline Ref<Self> instance;
    void awake() override;

  protected:
    GoalTriggerFor();
    LevelUiController& levelUi() const override;
    MarkerLevelSetup& levelSetup() const override;
};

class ParkingPointColliderParking final
    : public GoalTriggerFor<ParkingPointColliderParking, Mode::carParking> {};
class ParkingPointColliderBikeParking final
    : public GoalTriggerFor<ParkingPointColliderBikeParking, Mode::bikeParking> {};
class ParkingPoint_Offroad final : public GoalTriggerFor<ParkingPoint_Offroad, Mode::offroad> {};

}  // namespace hp::game
