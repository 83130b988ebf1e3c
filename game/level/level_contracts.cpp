// What the level scenes must hold for the game's code to run on them, checked by
// `haulpark check-scenes` before anyone plays: array lengths each mode reads, the vehicle
// children the game indexes, the tags the triggers test, the objects the controllers reach.
// The file format cannot state these, so a scene missing one would only fail in play.
#include <fmt/format.h>

#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_check.hpp"
#include "engine/scene/scene_document.hpp"
#include "game/foundation/contract_check.hpp"
#include "game/foundation/mode_binding.hpp"
#include "game/foundation/scene_names.hpp"
#include "game/foundation/vehicle_parts.hpp"
#include "game/level/level_tables.hpp"
#include "game/transport/transport_tables.hpp"

namespace hp::game {

namespace {

struct ModeContract {
    Mode mode;                           // scene and class names come from its binding
    int32_t levels;                      // entries of Levels (and of Startposition in marker modes)
    bool markers;                        // Startposition
    int32_t vehicles;                    // entries of vehicles (and of endPositions in transport)
    bool goals;                          // endPositions
    std::span<const LevelStart> starts;  // empty: vehicle 0 in every level, of `soleKind`
    VehicleKind soleKind;
    std::span<const int> carChildren;  // children of a car root the game indexes
    std::string_view levelTag;         // every level group holds an object with this tag
    std::string_view goalTag;          // every goal marker holds an object with this tag
    int32_t containerEntries;          // UIcONTROL160.Container (car transport)
    // Transport: the delivery component below every vehicle, the component on every vehicle
    // root, and a scene-wide holder the sequence reaches by its current instance.
    std::string_view detector = "";
    std::string_view vehicleRoot = "";
    std::string_view holder = "";
    // Bike parking's second UI controller, which the end panels' buttons call.
    std::string_view secondUi = "";
    // Components the scene carries somewhere: the developer's frame-time label.
    std::span<const std::string_view> carries = {};
};

constexpr std::string_view carFrameTime[] = {"fpsDisplay1"};
constexpr std::string_view bikeFrameTime[] = {"FPS"};

// The children of a car the game indexes; bike transport also hides one of a delivered car.
constexpr int carParts[] = {parts::carFirst, parts::carHidden};
constexpr int bikeTransportCarParts[] = {parts::carFirst, parts::carDelivered, parts::carHidden};
// Under a motorbike's first child: the parts pause, the bike-parking goal and the fall hide.
constexpr int bikeParts[] = {parts::bikeHidden, parts::earlyBikeHidden};

constexpr ModeContract contracts[] = {
    {.mode = Mode::carTransport,
     .levels = transportLevelCount,
     .markers = false,
     .vehicles = carTransportVehicleCount,
     .goals = true,
     .starts = carTransportStarts,
     .soleKind = VehicleKind::car,
     .carChildren = carParts,
     .levelTag = "",
     .goalTag = "ParkPoint",
     .containerEntries = transportLevelCount,
     .detector = "ParkingPointCollider",
     .vehicleRoot = "newpick",
     .holder = "levelobjects"},
    {.mode = Mode::bikeTransport,
     .levels = transportLevelCount,
     .markers = false,
     .vehicles = bikeTransportVehicleCount,
     .goals = true,
     .starts = bikeTransportStarts,
     .soleKind = VehicleKind::bike,
     .carChildren = bikeTransportCarParts,
     .levelTag = "",
     .goalTag = "ParkPoint",
     .containerEntries = 0,
     .detector = "ParkingPointColliderBike",
     .carries = bikeFrameTime},
    {.mode = Mode::carParking,
     .levels = parkingLevelCount,
     .markers = true,
     .vehicles = 1,
     .goals = false,
     .starts = {},
     .soleKind = VehicleKind::car,
     .carChildren = carParts,
     .levelTag = "Hurdles",
     .goalTag = "",
     .containerEntries = 0,
     .carries = carFrameTime},
    {.mode = Mode::bikeParking,
     .levels = parkingLevelCount,
     .markers = true,
     .vehicles = 1,
     .goals = false,
     .starts = {},
     .soleKind = VehicleKind::bike,
     .carChildren = carParts,
     .levelTag = "Hurdles",
     .goalTag = "",
     .containerEntries = 0,
     .secondUi = "UiManagerBikeParking",
     .carries = bikeFrameTime},
    {.mode = Mode::offroad,
     .levels = transportLevelCount,
     .markers = true,
     .vehicles = 1,
     .goals = false,
     .starts = {},
     .soleKind = VehicleKind::car,
     .carChildren = carParts,
     .levelTag = "",
     .goalTag = "",
     .containerEntries = 0},
};

// Declared references that no operation reads.
bool unused(std::string_view field) {
    return field == "rend" || field == "Car_Done";
}
// References the game fills in itself while the level plays.
bool setInPlay(std::string_view field) {
    return field == "OtherObjContain";
}

class Checker : public ContractCheck {
  public:
    using ContractCheck::ContractCheck;

    // The one object carrying a component of `type`; reported when there is none or several.
    const DocComponent* single(std::string_view type, const DocObject** owner) {
        const DocComponent* found = nullptr;
        int count = 0;
        for (const DocObject& o : doc_.objects)
            if (const DocComponent* c = o.component(type)) {
                if (!found) {
                    found = c;
                    *owner = &o;
                }
                ++count;
            }
        if (count != 1)
            report(nullptr, "", fmt::format("needs one {} component, has {}", type, count));
        return found;
    }

    // Fields the level code sets itself or never reads are left alone.
    void references(const DocObject& o, const DocComponent& c) {
        ContractCheck::references(o, c,
                                  [](std::string_view f) { return unused(f) || setInPlay(f); });
    }

    // The objects of a list field, reported when it holds fewer than `need`.
    std::vector<const DocObject*> list(const DocObject& o, const DocComponent& c,
                                       std::string_view name, size_t need) {
        std::vector<const DocObject*> items;
        if (const DocField* f = c.field(name)) {
            for (const DocValue& v : f->value.items) items.push_back(target(v));
            // Lists of plain values (numbers, assets) stay one plain value.
            if (const auto* plain = f->value.plain.as<Value::List>())
                items.resize(plain->size(), nullptr);
        }
        if (items.size() < need)
            report(&o, fmt::format("{}.{}", c.type, name),
                   fmt::format("has {} entries, the mode needs {}", items.size(), need));
        return items;
    }

    const DocObject* ref(const DocComponent& c, std::string_view name) const {
        const DocField* f = c.field(name);
        return f ? target(f->value) : nullptr;
    }

    void children(const DocObject& o, std::span<const int> indexes, std::string_view what) {
        for (int i : indexes)
            if (!doc_.child(o, static_cast<size_t>(i)))
                report(&o, "", fmt::format("{} needs a child {} (the game indexes it)", what, i));
    }

    void vehicle(const DocObject& o, VehicleKind kind, std::span<const int> carChildren) {
        if (o.tag != "Player") report(&o, "tag", "a vehicle must be tagged \"Player\"");
        if (kind == VehicleKind::car) {
            if (!o.component("CarController")) report(&o, "", "a car needs a CarController");
            if (!o.component("Rigidbody")) report(&o, "", "a car needs a Rigidbody");
            children(o, carChildren, "a car");
            return;
        }
        if (o.component("CarController")) report(&o, "", "a motorbike has no CarController");
        children(o, std::array{parts::bikeFirst}, "a motorbike");
        if (const DocObject* body = doc_.child(o, static_cast<size_t>(parts::bikeFirst)))
            children(*body, bikeParts, "its child 0");
        motorbikeRig(o);
    }

    // The references the motorbike's controller and rider dereference when they are created.
    void motorbikeRig(const DocObject& o) {
        if (!Registry::global().find("BikeHandler")) return;
        if (!o.component("Rigidbody")) report(&o, "", "a motorbike needs a Rigidbody");
        const DocComponent* handler = o.component("BikeHandler");
        const DocComponent* rider = o.component("BikeAnimation");
        if (!handler) report(&o, "", "a motorbike needs a BikeHandler");
        if (!rider) report(&o, "", "a motorbike needs a BikeAnimation");
        auto need = [&](const DocComponent* c, std::string_view type,
                        std::initializer_list<std::string_view> fields) {
            if (!c) return;
            for (std::string_view f : fields)
                if (!ref(*c, f))
                    report(&o, fmt::format("{}.{}", type, f), "not set: the motorbike reads it");
        };
        need(handler, "BikeHandler",
             {"bikeWheels.wheels.wheelFront", "bikeWheels.wheels.wheelBack",
              "bikeSetting.MainBody"});
        need(rider, "BikeAnimation", {"myBike", "player"});
        // The swingarm follows the rear axle.
        const DocComponent* arm = componentBelow(o, "RearLookAt");
        if (!arm)
            report(&o, "", "a motorbike needs a RearLookAt (its swingarm)");
        else if (!ref(*arm, "target"))
            report(&o, "RearLookAt.target", "not set: the swingarm follows it");
    }

    const DocComponent* componentBelow(const DocObject& o, std::string_view type) const {
        if (const DocComponent* c = o.component(type)) return c;
        for (int k : o.children)
            if (const DocComponent* c = componentBelow(doc_.objects[static_cast<size_t>(k)], type))
                return c;
        return nullptr;
    }
    bool holdsComponent(const DocObject& o, std::string_view type) const {
        return componentBelow(o, type) != nullptr;
    }

    // The delivery sequence switches each vehicle's detector and reaches the car's pick-up
    // component on its root.
    void transportVehicle(const ModeContract& m, const DocObject& v) {
        if (!m.detector.empty() && !holdsComponent(v, m.detector))
            report(&v, "",
                   fmt::format("a transport vehicle needs a {} on it or below it", m.detector));
        if (m.vehicleRoot.empty()) return;
        if (const DocComponent* c = v.component(m.vehicleRoot))
            references(v, *c);
        else
            report(&v, "", fmt::format("a transport car needs a {} on its root", m.vehicleRoot));
    }

    bool holdsTag(const DocObject& o, std::string_view tag) const {
        if (o.tag == tag) return true;
        for (int k : o.children)
            if (holdsTag(doc_.objects[static_cast<size_t>(k)], tag)) return true;
        return false;
    }

    // A binding that names no target would only fail when pressed.
    void buttons() {
        for (const DocObject& o : doc_.objects)
            for (const DocComponent& c : o.components)
                if (c.type == "Button")
                    for (const DocField& f : c.fields)
                        for (size_t i = 0; i < f.value.items.size(); ++i)
                            if (f.value.items[i].kind == DocValue::Kind::call &&
                                f.value.items[i].ref.kind == DocRef::Kind::none)
                                report(&o, fmt::format("Button.{}[{}]", f.name(), i),
                                       "a binding without a target");
    }

    void level(const ModeContract& m) {
        const ModeClassNames& names = classNamesOf(m.mode);
        const DocObject* setupObject = nullptr;
        const DocObject* uiObject = nullptr;
        const DocComponent* setup = single(names.setup, &setupObject);
        const DocComponent* ui = single(names.ui, &uiObject);
        const DocObject* managerObject = nullptr;
        single("VehicleManager", &managerObject);
        // The panels' analytics bindings report through it.
        const DocObject* analyticsObject = nullptr;
        single("AnalyticsHandler", &analyticsObject);
        if (ui) uiChecks(m, *uiObject, *ui);
        if (!m.secondUi.empty()) {
            const DocObject* secondObject = nullptr;
            if (const DocComponent* second = single(m.secondUi, &secondObject))
                references(*secondObject, *second);
        }
        for (std::string_view type : m.carries) {
            const DocObject* owner = nullptr;
            single(type, &owner);
        }
        if (Registry::global().find(names.timer)) {
            const DocObject* timerObject = nullptr;
            if (const DocComponent* timer = single(names.timer, &timerObject)) {
                references(*timerObject, *timer);
                list(*timerObject, *timer, "timeToCompleteLevels", 10);
            }
        }
        if (setup) setupChecks(m, *setupObject, *setup);
        if (m.markers && ui && setup) ringChecks(m, *ui, *setup);
    }

    // The goal progress shows only as the ring on the ground: it must read the image the
    // goal fills, and know each level's goal.
    void ringChecks(const ModeContract& m, const DocComponent& ui, const DocComponent& setup) {
        const DocObject* ringObject = nullptr;
        const DocComponent* ring = single("BayRing", &ringObject);
        if (!ring) return;
        references(*ringObject, *ring);
        if (ref(*ring, "Fill") != ref(ui, "ParkingImage"))
            report(ringObject, "BayRing.Fill", "must be the UI controller's ParkingImage");
        const auto goals = list(*ringObject, *ring, "Goals", static_cast<size_t>(m.levels));
        const DocField* levels = setup.field("Levels");
        if (!levels) return;
        for (size_t i = 0; i < goals.size() && i < levels->value.items.size(); ++i) {
            const DocObject* level = target(levels->value.items[i]);
            if (goals[i] && level && !within(*goals[i], *level))
                report(ringObject, fmt::format("BayRing.Goals[{}]", i),
                       fmt::format("is not in {}", level->path));
        }
    }

    bool within(const DocObject& o, const DocObject& group) const {
        for (const DocObject* p = &o; p;
             p = p->parent < 0 ? nullptr : &doc_.objects[static_cast<size_t>(p->parent)])
            if (p == &group) return true;
        return false;
    }

    void uiChecks(const ModeContract& m, const DocObject& o, const DocComponent& ui) {
        references(o, ui);
        if (m.containerEntries > 0) {
            list(o, ui, "Container", static_cast<size_t>(m.containerEntries));
            list(o, ui, "AudioSrc", 3);
            containerCounts(o, ui);
        }
    }

    // A car-transport level that starts with its hand-over row's next car has that one car to
    // deliver; every other level two. Another count would end the level early or never.
    void containerCounts(const DocObject& o, const DocComponent& ui) {
        const DocField* f = ui.field("Container");
        const auto* counts = f ? f->value.plain.as<Value::List>() : nullptr;
        if (!counts) return;
        for (size_t i = 0; i < counts->size() && i < carHandOvers.size(); ++i) {
            const int32_t want = carTransportStarts[i].vehicle == carHandOvers[i].next ? 1 : 2;
            double got = 0;
            if (!(*counts)[i].toNumber(got) || static_cast<int32_t>(got) != want)
                report(&o, fmt::format("UIcONTROL160.Container[{}]", i),
                       fmt::format("the level delivers {} car(s)", want));
        }
    }

    void setupChecks(const ModeContract& m, const DocObject& o, const DocComponent& setup) {
        references(o, setup);
        const auto levels = list(o, setup, "Levels", static_cast<size_t>(m.levels));
        if (m.markers) list(o, setup, "Startposition", static_cast<size_t>(m.levels));
        const auto vehicles = list(o, setup, "vehicles", static_cast<size_t>(m.vehicles));
        if (m.goals)
            for (const DocObject* goal :
                 list(o, setup, "endPositions", static_cast<size_t>(m.vehicles)))
                if (goal && !holdsTag(*goal, m.goalTag))
                    report(goal, "",
                           fmt::format("the goal marker holds nothing tagged \"{}\"", m.goalTag));

        auto at = [&](int32_t i) -> const DocObject* {
            return i >= 0 && static_cast<size_t>(i) < vehicles.size()
                       ? vehicles[static_cast<size_t>(i)]
                       : nullptr;
        };
        if (m.starts.empty()) {
            if (const DocObject* v = at(0)) vehicle(*v, m.soleKind, m.carChildren);
        } else {
            for (const LevelStart& row : m.starts)
                if (const DocObject* v = at(row.vehicle)) vehicle(*v, row.kind, m.carChildren);
            for (const DocObject* v : vehicles)
                if (v) {
                    children(*v, std::array{parts::vehicleFirst}, "a vehicle");
                    transportVehicle(m, *v);
                }
            if (!m.holder.empty()) {
                const DocObject* holderObject = nullptr;
                if (const DocComponent* h = single(m.holder, &holderObject))
                    references(*holderObject, *h);
            }
        }
        if (!m.levelTag.empty())
            for (const DocObject* group : levels)
                if (group && !holdsTag(*group, m.levelTag))
                    report(group, "",
                           fmt::format("the level holds nothing tagged \"{}\"", m.levelTag));
        for (const DocObject* group : levels)
            if (group) route(*group);
    }

    // Level props whose every reference must be set: a splash without its spray would fail
    // each time a vehicle drives into the water.
    void props() {
        for (const DocObject& o : doc_.objects)
            for (std::string_view type : {"WaterSplash", "doorclose"})
                if (const DocComponent* c = o.component(type)) references(o, *c);
    }

    // The driver bot finds a level's way under its "Route": a leg per vehicle, each a run of
    // P<i> markers, then the R<i> ones it backs to (at most one change), the goal last.
    void route(const DocObject& group) {
        const DocObject* found = nullptr;
        for (int c : group.children)
            if (doc_.objects[static_cast<size_t>(c)].name == "Route")
                found = &doc_.objects[static_cast<size_t>(c)];
        if (!found) {
            report(&group, "", "the level has no Route for the driver");
            return;
        }
        for (int l : found->children) {
            const DocObject& leg = doc_.objects[static_cast<size_t>(l)];
            bool backing = false;
            for (int k : leg.children) {
                const std::string& name = doc_.objects[static_cast<size_t>(k)].name;
                if (name.starts_with('R')) backing = true;
                if (backing && !name.starts_with('R'))
                    report(&leg, "", "a forward marker after one reached backwards");
            }
            if (leg.children.empty()) report(&leg, "", "an empty route leg");
        }
    }
};

// Components the game looks up by type on objects it reaches through these fields.
constexpr struct {
    std::string_view owner, field, component;
} carried[] = {
    {"LevelUiController", "audio", "AudioSource"},
    // ResetPosition; bike transport's cam is the motorbike camera.
    {"UIcONTROL160", "cam", "FollowCamera"},
    {"UICheckerParking", "cam", "FollowCamera"},
    {"BikeParkingUi", "cam", "FollowCamera"},
    {"UiChecker_Offroad", "cam", "FollowCamera"},
    {"UIcONTROL160", "cam", "camrotate"},
    // The goal triggers fill it.
    {"UICheckerParking", "ParkingImage", "Image"},
    {"BikeParkingUi", "ParkingImage", "Image"},
    {"UiChecker_Offroad", "ParkingImage", "Image"},
    {"MarkerLevelSetup", "CarCamera", "FollowCamera"},
    {"MarkerLevelSetup", "camrotate", "camrotate"},
    {"GameControl160", "CarCamera", "FollowCamera"},
    {"GameControlerBike", "CarCamera", "FollowCamera"},
    {"GameControlerBike", "BikeCamera", "BikeCamera"},
    {"GarageAnim", "GarageDoor", "Animator"},
    // The HUD rule reads the level's state from the mode's UI controller.
    {"HudModal", "Controller", "LevelUiController"},
    // The ring takes its outline from the goal volume.
    {"BayRing", "Goals", "BoxCollider"},
};

void checkLevelScene(const SceneDocument& doc, std::vector<SceneProblem>& out) {
    Checker check(doc, out);
    check.buttons();
    check.props();
    for (const ModeContract& m : contracts)
        if (doc.name == modeInfo(m.mode).scene) check.level(m);
}

bool addContracts() {
    addSceneContract(checkLevelScene);
    for (const auto& rule : carried)
        requireCarriedComponent(
            {std::string(rule.owner), std::string(rule.field), std::string(rule.component)});
    return true;
}

[[maybe_unused]] const bool registered = addContracts();

}  // namespace

}  // namespace hp::game
