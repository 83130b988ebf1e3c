#pragma once
// Level countdown timers: one per mode, each reading its UI controller's level index and
// telling it when the time is up. They share CountdownTimer; each class only names its mode
// and owns its expiry latch.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"
#include "game/flow/parking_ui_controllers.hpp"
#include "game/flow/transport_ui_controllers.hpp"
#include "game/foundation/mode_binding.hpp"

namespace hp {
class Text;
}

namespace hp::game {

class CountdownTimer : public Component {
  public:
    static constexpr const char* timeUpMessage = "Time's Up You Are Late ";

    Ref<Text> timecounterText;  // the countdown display
    Ref<Text> TimeUptext;       // the time-up message; its parent is the message panel
    // Seconds allowed, by level index modulo 10.
    std::vector<int32_t> timeToCompleteLevels;
    float timeToCompleteLevel = 0;  // seconds remaining
    int32_t remainder = 0;          // the entry of timeToCompleteLevels in use

    void start() override;
    void update() override;

    // Counts down 10 more seconds; a second expiry is handled again.
    void starton_failtime();
    // Fails the level after t seconds of game time.
    void Delay(float t);

    // Seconds this level allows (the entry in use), 0 when the table has none for it.
    float allowed() const;

    // "0" + minutes + ":" + two-digit seconds, e.g. 02:05 for 125.7 s and 010:00 for 600 s.
    static std::string display(float seconds);

    // The class's expiry latch (isTimeOver).
    virtual bool& timeOver() const = 0;

  protected:
    virtual LevelUiController& controller() const = 0;
    virtual LevelUiController* controllerIfAny() const = 0;

  private:
    // The display changes once a second; it is formatted only then.
    long long shownSeconds_ = -1;
    std::string shownText_;

    Routine failAfter(float t);
};

// A mode's timer, counting for the mode's UI controller.
template <Mode M>
class CountdownTimerFor : public CountdownTimer {
  public:
    static inline bool isTimeOver = false;

    bool& timeOver() const override { return isTimeOver; }

  protected:
    LevelUiController& controller() const override { return currentUi<M>(); }
    LevelUiController* controllerIfAny() const override { return UiOf<M>::instance.tryGet(); }
};

class TimeController final : public CountdownTimerFor<Mode::carTransport> {};
class TimeCheckererBike final : public CountdownTimerFor<Mode::bikeTransport> {};
class TimeControllerParking final : public CountdownTimerFor<Mode::carParking> {};
class TimeControllerBikeParking final : public CountdownTimerFor<Mode::bikeParking> {};
class TimeHandler_Offroad final : public CountdownTimerFor<Mode::offroad> {};

}  // namespace hp::game
