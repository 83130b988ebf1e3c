// What the driver bot needs to know of bike parking: the level's UI controller shows the
// complete or the fail panel, the mode's timer says whether the time ran out, the hit counter
// holds the hits, and the scene's active "Route" holds the markers to the bay. The motorbike
// gets a BikeDriver, which rides it through the player's inputs.
#include <memory>
#include <string>

#include "engine/core/gameobject.hpp"
#include "engine/core/world.hpp"
#include "engine/scenario/autoplay_rules.hpp"
#include "game/bike/bike_driver.hpp"
#include "game/bike/bike_handler.hpp"
#include "game/flow/countdown_timers.hpp"
#include "game/flow/fail_hits.hpp"
#include "game/flow/parking_ui_controllers.hpp"
#include "game/foundation/mode_binding.hpp"
#include "game/level/game_checker_bike_parking.hpp"

namespace hp::game {
namespace {

template <Mode M>
class BikeAutoplayRules final : public AutoplayRules {
  public:
    AutoplayOutcome outcome(World&) override {
        const auto* ui = UiOf<M>::instance.tryGet();
        if (!ui) return AutoplayOutcome::playing;
        if (ui->CompletePannel->activeInHierarchy()) return AutoplayOutcome::won;
        if (!ui->FailPannel->activeInHierarchy()) return AutoplayOutcome::playing;
        return CountdownTimerFor<M>::isTimeOver ? AutoplayOutcome::timedOut
                                                : AutoplayOutcome::failed;
    }

    GameObject* currentVehicle(World&) override {
        const auto* setup = SetupOf<M>::instance.tryGet();
        if (!setup || setup->vehicles.empty()) return nullptr;
        GameObject* bike = setup->vehicles.front().tryGet();
        if (!bike || !bike->activeInHierarchy()) return nullptr;
        return bike->getComponent(handler_) ? bike : nullptr;  // asked every frame
    }

    // Also asked by the transport modes' rules for their motorbikes: the route is the scene's
    // first active "Route", as in every mode.
    std::string giveRoute(World& world, GameObject& bike, int leg) override {
        GameObject* route = firstActiveObject(world, "Route");
        if (!route || route->childCount() == 0) return "no active Route in the level";
        const long long index =
            std::min<long long>(leg, static_cast<long long>(route->childCount()) - 1);
        BikeDriver* driver = bike.getComponent<BikeDriver>();
        if (!driver) driver = &bike.addComponent<BikeDriver>();
        driver->FollowRoute(Ref<GameObject>(&route->child(index)));
        return driver->goal.empty() ? "empty route leg" : std::string();
    }

    double timeAllowed(World& world) override {
        double allowed = 0;
        world.forEachObjectHolding<CountdownTimer>([&](GameObject& o) {
            for (const auto& c : o.components())
                if (const auto* t = dynamic_cast<const CountdownTimer*>(c.get()); t && allowed == 0)
                    allowed = t->allowed();
        });
        return allowed;
    }

    int hits(World&) override {
        const auto* counter = UnCompleteBikeParking::instance.tryGet();
        return counter ? counter->starscount : 0;
    }

  private:
    Ref<BikeHandler> handler_;
};

[[maybe_unused]] const bool registered = [] {
    const ModeInfo& info = modeInfo(Mode::bikeParking);
    AutoplayCatalog::global().add(
        {"bike parking", std::string(info.scene), std::string(info.selectedLevelKey),
         info.levelCount, info.number()},
        [] { return std::make_unique<BikeAutoplayRules<Mode::bikeParking>>(); });
    return true;
}();

}  // namespace
}  // namespace hp::game
