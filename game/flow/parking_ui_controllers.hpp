#pragma once
// In-level UI controllers of car parking, bike parking and off-road.
#include <cstdint>

#include "game/flow/level_ui_controller.hpp"

namespace hp::game {

class UICheckerParking final : public LevelUiFor<UICheckerParking, Mode::carParking> {
  public:
    int32_t LevelIndexParking = 0;
    Ref<GameObject> starteffect;  // shown for the first seconds of the level

    UICheckerParking();

    void effectfalse();
};

class UiChecker_Offroad final : public LevelUiFor<UiChecker_Offroad, Mode::offroad> {
  public:
    int32_t LevelIndex_Offroad = 0;
    Ref<GameObject> starteffect;

    UiChecker_Offroad();

    void effectfalse();

  protected:
    void completeLevel() override;
};

// Bike parking carries one or two controllers of the same shape: UICheckerBikeParking, which
// the level's other components use, and optionally UiManagerBikeParking, reached only through
// the buttons the scene binds to it.
class BikeParkingUi : public LevelUiOf<Mode::bikeParking> {
  public:
    int32_t LevelIndexBikeParking = 0;
    Ref<GameObject> start_effect;

    void startfalse();

  protected:
    BikeParkingUi();
};

class UICheckerBikeParking final : public BikeParkingUi {
  public:
    static Ref<UICheckerBikeParking> instance;

  protected:
    void makeCurrent() override;
};

class UiManagerBikeParking final : public BikeParkingUi {
  public:
    static Ref<UiManagerBikeParking> instance;

  protected:
    void makeCurrent() override;
};

}  // namespace hp::game
