// What the driver bot needs to know of the transport modes. Levels end and cars are driven as
// in the other car modes (the car-parking rules do the work); on top of that the bot lets go
// of a car while the loading cut scene holds its throttle button, and in bike transport the
// vehicle to ride is the one whose delivery detector is on, driven by the motorbike mode's
// rules when it is a motorbike.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/gameobject.hpp"
#include "engine/core/world.hpp"
#include "engine/scenario/autoplay_rules.hpp"
#include "engine/vehicle/autopilot.hpp"
#include "engine/vehicle/car_controller.hpp"
#include "engine/vehicle/car_input.hpp"
#include "game/foundation/modes.hpp"
#include "game/transport/parking_point_collider_bike.hpp"

namespace hp::game {
namespace {

std::unique_ptr<AutoplayRules> rulesOf(Mode m) {
    const AutoplayCatalog::Entry* e = AutoplayCatalog::global().find(modeInfo(m).scene);
    return e ? e->make() : nullptr;
}

class TransportAutoplayRules final : public AutoplayRules {
  public:
    explicit TransportAutoplayRules(bool bike)
        : bike_(bike), cars_(rulesOf(Mode::carParking)), bikes_(rulesOf(Mode::bikeParking)) {}

    void levelLoaded(World& world) override {
        if (cars_) cars_->levelLoaded(world);
        throttles_.clear();
        detectors_.clear();
        // Gathered once: a walk of the whole scene every frame cost more than the frame.
        world.forEachObjectHolding<ThrottleButton, ParkingPointColliderBike>([&](GameObject& o) {
            if (auto* t = o.getComponent<ThrottleButton>()) throttles_.emplace_back(t);
            if (bike_)
                if (auto* d = o.getComponent<ParkingPointColliderBike>())
                    detectors_.emplace_back(d);
        });
    }

    AutoplayOutcome outcome(World& world) override {
        yieldToGame();
        return cars_ ? cars_->outcome(world) : AutoplayOutcome::playing;
    }

    GameObject* currentVehicle(World& world) override {
        GameObject* car = cars_ ? cars_->currentVehicle(world) : nullptr;
        if (!bike_ || car) return car;
        // A motorbike leaves the car package without a player car.
        for (const auto& ref : detectors_)
            if (const ParkingPointColliderBike* d = ref.tryGet();
                d && d->isActiveAndEnabled() && d->gameObject().parent())
                return d->gameObject().parent();
        return nullptr;
    }

    std::string giveRoute(World& world, GameObject& vehicle, int leg) override {
        driving_ = Ref<GameObject>(&vehicle);
        const bool isCar = vehicle.getComponent<CarController>() != nullptr;
        AutoplayRules* rules = isCar ? cars_.get() : bikes_.get();
        if (!rules) return isCar ? "no car rules" : "no motorbike rules registered";
        return rules->giveRoute(world, vehicle, leg);
    }

    int hits(World& world) override { return cars_ ? cars_->hits(world) : 0; }
    double timeAllowed(World& world) override { return cars_ ? cars_->timeAllowed(world) : 0; }

  private:
    // The game holds the throttle itself (the loading cut scene): the bot lets go of the car
    // for good, or it would brake against the game.
    void yieldToGame() {
        GameObject* car = driving_.tryGet();
        if (!car) return;
        for (const auto& b : throttles_)
            if (const ThrottleButton* t = b.tryGet(); t && t->pressed) {
                if (auto* pilot = car->getComponent<Autopilot>()) pilot->setEnabled(false);
                return;
            }
    }

    bool bike_;
    std::unique_ptr<AutoplayRules> cars_, bikes_;
    std::vector<Ref<ThrottleButton>> throttles_;
    std::vector<Ref<ParkingPointColliderBike>> detectors_;
    Ref<GameObject> driving_;
};

[[maybe_unused]] const bool registered = [] {
    for (const auto& [mode, name] : {std::pair{Mode::carTransport, "car transport"},
                                     std::pair{Mode::bikeTransport, "bike transport"}}) {
        const ModeInfo& info = modeInfo(mode);
        const bool bike = mode == Mode::bikeTransport;
        AutoplayCatalog::global().add(
            {name, std::string(info.scene), std::string(info.selectedLevelKey), info.levelCount,
             info.number()},
            [bike] { return std::make_unique<TransportAutoplayRules>(bike); });
    }
    return true;
}();

}  // namespace
}  // namespace hp::game
