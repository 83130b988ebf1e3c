#pragma once
// Goal triggers of car parking, bike parking and off-road: the player's vehicle entering the
// goal volume freezes it, switches to the orbit camera, fills the goal-progress image and, five
// seconds of game time later, announces the win. The three classes share GoalTrigger and differ
// by a row of GoalRules.
#include <cstdint>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace hp::game {

class LevelUiController;
class MarkerLevelSetup;

struct GoalRules {
    // The entering object loses its first box collider, so it cannot enter again.
    bool disablesEntrant;
    // Child path under vehicles[0] of the part hidden at entry (second index -1: one level).
    int partChild;
    int partGrandchild;
    // Unlocked-level counter raised at entry; empty: none.
    std::string_view counterKey;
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
    explicit GoalTrigger(const GoalRules& rules) : rules_(rules) {}

    virtual LevelUiController& levelUi() const = 0;
    virtual MarkerLevelSetup& levelSetup() const = 0;
    virtual int32_t levelIndex() const = 0;

  private:
    void raiseCounter();
    const GoalRules& rules_;
};

class ParkingPointColliderParking final : public GoalTrigger {
  public:
    static Ref<ParkingPointColliderParking> instance;
    ParkingPointColliderParking();
    void awake() override;

  protected:
    LevelUiController& levelUi() const override;
    MarkerLevelSetup& levelSetup() const override;
    int32_t levelIndex() const override;
};

class ParkingPointColliderBikeParking final : public GoalTrigger {
  public:
    static Ref<ParkingPointColliderBikeParking> instance;
    ParkingPointColliderBikeParking();
    void awake() override;

  protected:
    LevelUiController& levelUi() const override;
    MarkerLevelSetup& levelSetup() const override;
    int32_t levelIndex() const override;
};

class ParkingPoint_Offroad final : public GoalTrigger {
  public:
    static Ref<ParkingPoint_Offroad> instance;
    ParkingPoint_Offroad();
    void awake() override;

  protected:
    LevelUiController& levelUi() const override;
    MarkerLevelSetup& levelSetup() const override;
    int32_t levelIndex() const override;
};

}  // namespace hp::game
