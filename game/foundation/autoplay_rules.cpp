// What the driver bot needs to know of the car modes: the level's UI controller shows the
// complete or the fail panel, the countdown below zero means the time ran out, the hit counter
// holds "starscount", and the scene's first active "Route" object holds one leg of markers per
// vehicle (the last marker of a leg inside the goal; from the first marker named R<i> on, the
// car backs). The car gets the engine's Autopilot.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/gameobject.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scenario/autoplay_rules.hpp"
#include "engine/vehicle/autopilot.hpp"
#include "engine/vehicle/car_controller.hpp"
#include "engine/vehicle/vehicle_manager.hpp"
#include "game/flow/countdown_timers.hpp"
#include "game/foundation/modes.hpp"

namespace hp::game {
namespace {

const FieldInfo* fieldOf(const Component& c, std::string_view name) {
    const ClassInfo* info = c.classInfo();
    return info ? info->field(name) : nullptr;
}

// The first component with `field`, and that field's value.
Value firstField(World& world, std::string_view field) {
    Value found;
    const ClassFilter hasField = [field](const ClassInfo& c) { return c.field(field) != nullptr; };
    world.forEachObjectWhere(hasField, [&](GameObject& o) {
        for (const auto& c : o.components())
            if (const FieldInfo* f = fieldOf(*c, field); f && found.isNone()) found = f->get(*c);
    });
    return found;
}

// A field of a component found when the level loaded, or of the first one there is now if
// that one is gone. None when no component had the field at load: that walk looked at every
// object that could hold one, built or not.
Value fieldValue(World& world, const Ref<Component>& known, std::string_view field) {
    if (known.empty()) return {};
    if (const Component* c = known.tryGet())
        if (const FieldInfo* f = fieldOf(*c, field)) return f->get(*c);
    return firstField(world, field);
}

// Whether a field's object is an active game object. Asked every frame of the same few
// objects: the cast is kept with the handle it was made for (a handle names one object only).
class ActiveRef {
  public:
    bool operator()(const Value& v) {
        const ObjectRef* r = v.as<ObjectRef>();
        if (!r) return false;
        if (r->ref.rawIndex() != seen_.rawIndex() ||
            r->ref.rawGeneration() != seen_.rawGeneration()) {
            seen_ = r->ref;
            object_ = Ref<GameObject>(dynamic_cast<GameObject*>(seen_.tryGet()));
        }
        const GameObject* o = object_.tryGet();
        return o && o->activeInHierarchy();
    }

  private:
    Ref<Object> seen_;
    Ref<GameObject> object_;
};

class CarAutoplayRules final : public AutoplayRules {
  public:
    void levelLoaded(World& world) override {
        // One walk for what the checks read: the UI controller shows the level's end (it has
        // both panels), the timer and the hit counter.
        panels_.reset();
        timer_.reset();
        counter_.reset();
        const ClassFilter wanted = [](const ClassInfo& c) {
            return (c.field("CompletePannel") && c.field("FailPannel")) || c.field(kTimeField) ||
                   c.field(kHitsField);
        };
        world.forEachObjectWhere(wanted, [&](GameObject& o) {
            for (const auto& c : o.components()) {
                if (panels_.empty() && fieldOf(*c, "CompletePannel") && fieldOf(*c, "FailPannel")) {
                    panels_ = Ref<Component>(c.get());
                    complete_ = fieldOf(*c, "CompletePannel");
                    fail_ = fieldOf(*c, "FailPannel");
                }
                if (timer_.empty() && fieldOf(*c, kTimeField)) timer_ = Ref<Component>(c.get());
                if (counter_.empty() && fieldOf(*c, kHitsField)) counter_ = Ref<Component>(c.get());
            }
        });
    }

    AutoplayOutcome outcome(World& world) override {
        // Asked every frame: the panel fields are looked up once, when the level loads.
        const Component* c = panels_.tryGet();
        if (!c) return AutoplayOutcome::playing;
        if (completeShown_(complete_->get(*c))) return AutoplayOutcome::won;
        if (!failShown_(fail_->get(*c))) return AutoplayOutcome::playing;
        double left = 0;
        if (fieldValue(world, timer_, kTimeField).toNumber(left) && left < 0)
            return AutoplayOutcome::timedOut;
        return AutoplayOutcome::failed;
    }

    GameObject* currentVehicle(World&) override {
        VehicleManager* m = VehicleManager::instance.tryGet();
        CarController* car = m ? m->activePlayerVehicle.tryGet() : nullptr;
        return car ? &car->gameObject() : nullptr;
    }

    std::string giveRoute(World& world, GameObject& car, int leg) override {
        GameObject* route = firstActiveObject(world, "Route");
        if (!route || route->childCount() == 0) return "no active Route in the scene";
        const long long index =
            std::min<long long>(leg, static_cast<long long>(route->childCount()) - 1);
        GameObject& markers = route->child(index);
        if (markers.childCount() == 0) return "empty route leg";
        Autopilot* pilot = car.getComponent<Autopilot>();
        if (!pilot) pilot = &car.addComponent<Autopilot>();
        pilot->waypoints.clear();
        // Markers named R<i> are reached backwards (a bay entered tail first).
        pilot->reverseFrom = -1;
        for (size_t i = 0; i < markers.childCount(); ++i)
            if (pilot->reverseFrom < 0 &&
                markers.child(static_cast<long long>(i)).name().starts_with('R'))
                pilot->reverseFrom = static_cast<int32_t>(i);
        for (size_t i = 0; i + 1 < markers.childCount(); ++i)
            pilot->waypoints.emplace_back(&markers.child(static_cast<long long>(i)));
        pilot->goal =
            Ref<GameObject>(&markers.child(static_cast<long long>(markers.childCount()) - 1));
        // Tight lanes: turn at the corner, not before it, and take it slowly.
        pilot->goalRadius = 1.0f;
        pilot->waypointRadius = 1.0f;
        pilot->lookAhead = 3;
        pilot->cornerSpeed = 2.5f;
        pilot->braking = 2.5f;
        pilot->cruiseSpeed = 6;
        // A barrier arm across the lane is waited for, not driven into.
        pilot->waitForTag = "barrier";
        pilot->Restart();
        return {};
    }

    double timeAllowed(World&) override {
        const auto* timer = dynamic_cast<const CountdownTimer*>(timer_.tryGet());
        return timer ? timer->allowed() : 0.0;
    }

    int hits(World& world) override {
        double n = 0;
        return fieldValue(world, counter_, kHitsField).toNumber(n) ? static_cast<int>(n) : 0;
    }

  private:
    static constexpr std::string_view kTimeField = "timeToCompleteLevel";
    static constexpr std::string_view kHitsField = "starscount";
    Ref<Component> panels_, timer_, counter_;
    const FieldInfo* complete_ = nullptr;
    const FieldInfo* fail_ = nullptr;
    ActiveRef completeShown_, failShown_;
};

struct CarMode {
    Mode mode;
    std::string_view name;
};
// The modes the car driver plays; the motorbike and transport modes bring their own rules.
constexpr CarMode carModes[] = {{Mode::carParking, "car parking"}, {Mode::offroad, "off-road"}};

[[maybe_unused]] const bool registered = [] {
    for (const CarMode& m : carModes) {
        const ModeInfo& info = modeInfo(m.mode);
        AutoplayCatalog::global().add(
            {std::string(m.name), std::string(info.scene), std::string(info.selectedLevelKey),
             info.levelCount, info.number()},
            [] { return std::make_unique<CarAutoplayRules>(); });
    }
    return true;
}();

}  // namespace
}  // namespace hp::game
