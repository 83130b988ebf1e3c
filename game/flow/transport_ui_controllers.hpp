#pragma once
// In-level UI controllers of the two transport modes.
#include <cstdint>
#include <vector>

#include "game/flow/level_ui_controller.hpp"

namespace hp {
class AudioClip;
class AudioSource;
}  // namespace hp

namespace hp::game {

// Car transport. Its creation step runs before the level setup controller's, which reads the
// level index in its own creation step (registered with a lower execution order).
class UIcONTROL160 final : public LevelUiFor<UIcONTROL160, Mode::carTransport> {
  public:
    int32_t LevelIndex = 0;
    Ref<GameObject> Tutorial;
    // Vehicles each level requires, by level index (the transport sequence compares the
    // delivered-vehicle counter with it).
    std::vector<int32_t> Container;
    Ref<GameObject> FinalParticles;
    std::vector<Ref<AudioClip>> AudioSrc;  // level music choices; the first three are used
    Ref<AudioSource> AudioSounds;          // plays the level music

    UIcONTROL160();

    void AfterComplete();
    void TutorailStart();

  protected:
    void afterCreated() override;
    void showVehiclePart(bool shown) override;
    void completeLevel() override;
};

// Bike transport: motorbikes and cars by level.
class UiCheckerBike final : public LevelUiFor<UiCheckerBike, Mode::bikeTransport> {
  public:
    int32_t LevelIndexBike = 0;
    Ref<GameObject> Tutorial;
    Ref<GameObject> policesiren;  // on the motorbike of the first levels
    Ref<GameObject> followcam;    // the car camera object

    UiCheckerBike();

    void siren();
    void TutorailStart();

  protected:
    void beforePreset() override;
    void showVehiclePart(bool shown) override;

  private:
    GameObject& followedMotorbike();
};

}  // namespace hp::game
