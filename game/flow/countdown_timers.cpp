#include "game/flow/countdown_timers.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/checked.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/ui/text.hpp"
#include "game/foundation/current_instance.hpp"

namespace hp::game {

namespace {
constexpr int levelsPerTimeTable = 10;
constexpr float rearmSeconds = 10;
// Longest time the display can show; beyond it the scene data is nonsense anyway.
constexpr double longestShown = 2147483647.0;

// Just below 0 after expiry (and for nonsense values) the display shows 00:00.
long long wholeSeconds(float seconds) {
    const double t = seconds > 0 ? std::min(static_cast<double>(seconds), longestShown) : 0.0;
    return static_cast<long long>(std::trunc(t));
}
}  // namespace

// The latch is held while the level's time is looked up: a scene without an entry for this
// level (a logged scene error) plays without a time limit instead of failing at once.
void CountdownTimer::start() {
    bool& latch = timeOver();
    latch = true;
    remainder = controller().levelIndex() % levelsPerTimeTable;
    timeToCompleteLevel = static_cast<float>(HP_AT(timeToCompleteLevels, remainder));
    controller().setTimeAllowed(timeToCompleteLevel);
    latch = false;
}

float CountdownTimer::allowed() const {
    const bool known = remainder >= 0 && remainder < static_cast<int>(timeToCompleteLevels.size());
    return known ? static_cast<float>(timeToCompleteLevels[static_cast<size_t>(remainder)]) : 0.f;
}

void CountdownTimer::update() {
    const float before = timeToCompleteLevel;
    // A won level's clock stops: the car-transport finish runs at full speed for a few seconds.
    const LevelUiController* ui = controllerIfAny();
    const bool won = ui && ui->levelWon();
    if (timeToCompleteLevel >= 0 && !won) timeToCompleteLevel -= world().time().deltaTime;
    bool& latch = timeOver();
    if (timeToCompleteLevel < 0 && !latch) {
        latch = true;  // first, so that the time-up runs once even if one of its steps fails
        required(TimeUptext->gameObject().parent(), "message panel above TimeUptext")
            .setActive(true);
        TimeUptext->text = timeUpMessage;
        controller().OnTimesUp();
    }
    const long long whole = wholeSeconds(before);
    if (whole != shownSeconds_) {
        shownSeconds_ = whole;
        shownText_ = display(before);
    }
    timecounterText->text = shownText_;
}

std::string CountdownTimer::display(float seconds) {
    const long long whole = wholeSeconds(seconds);
    return fmt::format("0{}:{:02}", whole / 60, whole % 60);
}

void CountdownTimer::starton_failtime() {
    timeToCompleteLevel = rearmSeconds;
    timeOver() = false;
}

void CountdownTimer::Delay(float t) {
    startRoutine(failAfter(t));
}

Routine CountdownTimer::failAfter(float t) {
    co_await WaitSeconds{t};
    controller().OnFail();
}

}  // namespace hp::game

using hp::game::CountdownTimer;
using hp::game::TimeCheckererBike;
using hp::game::TimeController;
using hp::game::TimeControllerBikeParking;
using hp::game::TimeControllerParking;
using hp::game::TimeHandler_Offroad;

HP_REGISTER(CountdownTimer)
    .field("timecounterText", &CountdownTimer::timecounterText)
    .field("TimeUptext", &CountdownTimer::TimeUptext)
    .field("timeToCompleteLevels", &CountdownTimer::timeToCompleteLevels)
    .field("timeToCompleteLevel", &CountdownTimer::timeToCompleteLevel)
    .property(
        "isTimeOver", [](const CountdownTimer& t) { return t.timeOver(); },
        [](CountdownTimer& t, bool v) { t.timeOver() = v; })
    .field("remainder", &CountdownTimer::remainder)
    .op("starton_failtime", &CountdownTimer::starton_failtime)
    .op("Delay", &CountdownTimer::Delay);

HP_REGISTER(TimeController).inherits<CountdownTimer>();
HP_REGISTER(TimeCheckererBike).inherits<CountdownTimer>();
HP_REGISTER(TimeControllerParking).inherits<CountdownTimer>();
HP_REGISTER(TimeControllerBikeParking).inherits<CountdownTimer>();
HP_REGISTER(TimeHandler_Offroad).inherits<CountdownTimer>();
