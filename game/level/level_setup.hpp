#pragma once
// Level setup controllers: when a level scene starts, they turn it into the level the player
// chose. They activate the level's object group, place or pick the player's vehicle, make it
// the player's vehicle, switch on its camera, the driving controls, the countdown display and
// the pause button, keep the screen awake and set the time scale to 1.
//
// One class per mode. The three start-marker modes (car parking, bike parking, off-road) share
// MarkerLevelSetup and differ by a row of MarkerSetupRules; the two transport modes pick their
// vehicle from the tables in level_tables.hpp. The level index comes from the mode's in-level
// UI controller, which reads it from the progress store in its creation step.
#include <cstdint>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"
#include "engine/media/renderer.hpp"
#include "game/foundation/modes.hpp"
#include "game/level/level_tables.hpp"

namespace hp::game {

class LevelUiController;

// Steps every mode shares.
class LevelSetup : public Component {
  protected:
    // The mode's in-level UI controller (its current instance) and the level it read.
    virtual LevelUiController& levelUi() const = 0;
    virtual int32_t levelIndex() const = 0;

    // Screen stays on, game time runs: a level starts even if the last scene froze time.
    void beginRunning();
    // VehicleSelection's steps; `goals` is the transport modes' endPositions, or null.
    void selectVehicle(std::vector<Ref<GameObject>>& vehicles, std::vector<Ref<GameObject>>* goals,
                       int32_t num);
    // The package's follow camera takes the vehicle.
    void follow(GameObject& vehicle);
    // Countdown display and pause button.
    void showLevelUi();
};

// What tells the three start-marker modes apart.
struct MarkerSetupRules {
    Mode mode;
    int32_t levelCount;     // levels the controller starts; 0: any index the arrays hold
    bool levelCheck;        // LevelCheckForRotation before placing (parking modes)
    bool setsFollowTarget;  // bike parking leaves the camera as the scene set it up
};

// Car parking, bike parking and off-road: vehicle 0 on the level's start marker.
class MarkerLevelSetup : public LevelSetup {
  public:
    std::vector<Ref<GameObject>> vehicles;
    std::vector<Ref<GameObject>> Levels;
    std::vector<Ref<GameObject>> Startposition;
    Ref<GameObject> CarController;  // on-screen driving controls
    Ref<GameObject> CarCamera;      // carries the package's follow camera
    Ref<GameObject> camrotate;      // orbit camera, switched on when the level is won
    Ref<MeshRenderer> rend;         // declared; nothing uses it

    void start() override;
    void VehicleSelection(int32_t num);
    void LevelCheckForRotation();

  protected:
    explicit MarkerLevelSetup(const MarkerSetupRules& rules) : rules_(rules) {}
    bool handles(int32_t index) const;

  private:
    const MarkerSetupRules& rules_;
};

// A mode's setup controller, reading the level index of the mode's UI controller.
template <Mode M>
class LevelSetupFor : public LevelSetup {
  protected:
    LevelUiController& levelUi() const override;
    int32_t levelIndex() const override;
};

// A start-marker mode's setup controller: its current instance and its row of rules.
template <class Self, Mode M>
class MarkerSetupFor : public MarkerLevelSetup {
  public:
    static inline Ref<Self> instance;
    void awake() override;

  protected:
    MarkerSetupFor();
    LevelUiController& levelUi() const override;
    int32_t levelIndex() const override;
};

}  // namespace hp::game
