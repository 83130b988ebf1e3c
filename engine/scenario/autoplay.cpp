#include "engine/scenario/autoplay.hpp"

#include <fmt/format.h>
#include <sys/resource.h>

#include <chrono>
#include <ostream>
#include <string_view>

#include "engine/core/gameobject.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "engine/vehicle/autopilot.hpp"
#include "engine/vehicle/car_controller.hpp"
#include "engine/vehicle/vehicle_manager.hpp"

namespace hp {

namespace {

enum class Outcome { playing, won, failed, timedOut };

const char* nameOf(Outcome o) {
    switch (o) {
        case Outcome::won:
            return "won";
        case Outcome::failed:
            return "failed";
        case Outcome::timedOut:
            return "timed out";
        case Outcome::playing:
            break;
    }
    return "playing";
}

const FieldInfo* fieldOf(const Component& c, std::string_view name) {
    const ClassInfo* info = c.classInfo();
    return info ? info->field(name) : nullptr;
}

template <class F>
void eachComponent(World& world, F&& f) {
    world.forEachObject([&](GameObject& o) {
        for (const auto& c : o.components()) f(*c);
    });
}

// The first component with `field`, and that field's value.
Value firstField(World& world, std::string_view field) {
    Value found;
    eachComponent(world, [&](const Component& c) {
        if (!found.isNone()) return;
        if (const FieldInfo* f = fieldOf(c, field)) found = f->get(c);
    });
    return found;
}

bool refActive(const Value& v) {
    const ObjectRef* r = v.as<ObjectRef>();
    auto* o = r ? dynamic_cast<GameObject*>(r->ref.tryGet()) : nullptr;
    return o && o->activeInHierarchy();
}

// The component that shows the level's end: it has both panels. Found once per level.
Ref<Component> panelHolder(World& world) {
    Ref<Component> found;
    eachComponent(world, [&](const Component& c) {
        if (!found.empty()) return;
        if (fieldOf(c, "CompletePannel") && fieldOf(c, "FailPannel"))
            found = Ref<Component>(const_cast<Component*>(&c));
    });
    return found;
}

// What the level's UI controller shows.
Outcome outcomeOf(World& world, const Ref<Component>& holder) {
    const Component* c = holder.tryGet();
    if (!c) return Outcome::playing;
    const ClassInfo* info = c->classInfo();
    Outcome result = Outcome::playing;
    if (refActive(info->field("CompletePannel")->get(*c)))
        result = Outcome::won;
    else if (refActive(info->field("FailPannel")->get(*c)))
        result = Outcome::failed;
    if (result == Outcome::failed) {
        double left = 0;
        if (firstField(world, "timeToCompleteLevel").toNumber(left) && left < 0)
            result = Outcome::timedOut;
    }
    return result;
}

GameObject* findActive(const GameObject& o, std::string_view name) {
    if (!o.activeInHierarchy()) return nullptr;
    if (o.name() == name) return const_cast<GameObject*>(&o);
    for (const auto& child : o.children())
        if (GameObject* g = findActive(*child, name)) return g;
    return nullptr;
}

GameObject* activeRoute(World& world) {
    for (const auto& scene : world.scenes())
        for (const auto& root : scene->roots())
            if (GameObject* g = findActive(*root, "Route")) return g;
    return nullptr;
}

// The player's car takes the route's leg `leg`; false when there is no car or no route.
bool giveRoute(World& world, int leg, std::string& error) {
    CarController* car = VehicleManager::instance.tryGet()
                             ? VehicleManager::instance->activePlayerVehicle.tryGet()
                             : nullptr;
    if (!car) {
        error = "no player car";
        return false;
    }
    GameObject* route = activeRoute(world);
    if (!route || route->childCount() == 0) {
        error = "no active Route in the scene";
        return false;
    }
    const long long index =
        std::min<long long>(leg, static_cast<long long>(route->childCount()) - 1);
    GameObject& markers = route->child(index);
    if (markers.childCount() == 0) {
        error = "empty route leg";
        return false;
    }
    GameObject& carObject = car->gameObject();
    Autopilot* pilot = carObject.getComponent<Autopilot>();
    if (!pilot) pilot = &carObject.addComponent<Autopilot>();
    pilot->waypoints.clear();
    for (size_t i = 0; i + 1 < markers.childCount(); ++i)
        pilot->waypoints.emplace_back(&markers.child(static_cast<long long>(i)));
    pilot->goal = Ref<GameObject>(&markers.child(static_cast<long long>(markers.childCount()) - 1));
    // Tight lanes: turn at the corner, not before it, and take it slowly.
    pilot->goalRadius = 1.0f;
    pilot->waypointRadius = 1.0f;
    pilot->lookAhead = 3;
    pilot->cornerSpeed = 2.5f;
    pilot->braking = 2.5f;
    pilot->cruiseSpeed = 6;
    pilot->Restart();
    return true;
}

struct LevelResult {
    Outcome outcome = Outcome::timedOut;
    double gameSeconds = 0;
    int hits = 0;
    double wallSeconds = 0;
    double frameWallSeconds = 0;
    long long frames = 0;
    Vec3 endPosition{0, 0, 0};
    std::string error;
};

LevelResult playLevel(World& world, const AutoplayOptions& o, int level) {
    LevelResult r;
    const auto wallStart = std::chrono::steady_clock::now();
    world.store().setInt(o.levelKey, level);
    if (!SceneManager::of(world).loadSceneNow(o.scene)) {
        r.error = fmt::format("scene {} could not be loaded", o.scene);
        return r;
    }
    const float dt = 1.f / o.fps;
    world.frame(dt);
    // Transport levels hand over to another vehicle: each new player car takes the next leg.
    int leg = 0;
    const CarController* driving = nullptr;
    const Ref<Component> holder = panelHolder(world);
    r.outcome = Outcome::playing;
    const auto framesStart = std::chrono::steady_clock::now();
    while (r.outcome == Outcome::playing) {
        const CarController* now = VehicleManager::instance.tryGet()
                                       ? VehicleManager::instance->activePlayerVehicle.tryGet()
                                       : nullptr;
        if (now && now != driving) {
            if (driving) ++leg;
            driving = now;
            if (!giveRoute(world, leg, r.error)) break;
        }
        r.gameSeconds += world.time().timeScale * dt;
        world.frame(dt);
        ++r.frames;
        if (o.afterFrame) o.afterFrame(world);
        r.outcome = outcomeOf(world, holder);
        if (r.outcome == Outcome::playing && r.gameSeconds > o.maxGameSeconds)
            r.outcome = Outcome::timedOut;
    }
    r.frameWallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - framesStart).count();
    if (r.outcome == Outcome::playing) r.outcome = Outcome::timedOut;
    if (driving) r.endPosition = driving->transform().position();
    // Where the car ended up tells a stuck driver from a wrong route.
    if (r.outcome != Outcome::won && r.error.empty() && driving) {
        const Vec3 at = driving->transform().position();
        r.error = fmt::format("car at {:.1f} {:.1f} {:.1f}", at.x, at.y, at.z);
    }
    double hits = 0;
    if (firstField(world, "starscount").toNumber(hits)) r.hits = static_cast<int>(hits);
    r.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return r;
}

long peakMemoryKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

}  // namespace

int runAutoplay(World& world, const AutoplayOptions& o, std::ostream& out) {
    if (o.levelKey.empty() || o.fps <= 0 || (o.level < 0 && o.levelCount <= 0)) {
        out << fmt::format("autoplay: scene {} has no level key or level count\n", o.scene);
        return 2;
    }
    const bool drewPicture = world.drawsPicture();
    world.setDrawsPicture(!o.skipPicture);
    const int first = o.level < 0 ? 0 : o.level;
    const int last = o.level < 0 ? o.levelCount - 1 : o.level;
    int notWon = 0;
    double game = 0, wall = 0;
    for (int level = first; level <= last; ++level) {
        const LevelResult r = playLevel(world, o, level);
        game += r.gameSeconds;
        wall += r.wallSeconds;
        if (r.outcome != Outcome::won) ++notWon;
        if (o.results)
            o.results->push_back({level, nameOf(r.outcome), r.gameSeconds, r.hits, r.endPosition,
                                  r.frames, r.frameWallSeconds, r.wallSeconds});
        out << fmt::format("{} level {}: {}, {:.1f} s game time, {} hits, {:.2f} s wall{}\n",
                           o.scene, level, nameOf(r.outcome), r.gameSeconds, r.hits, r.wallSeconds,
                           r.error.empty() ? "" : " (" + r.error + ")");
    }
    world.setDrawsPicture(drewPicture);
    out << fmt::format("autoplay {}: {} of {} won, {:.1f} game s per wall s, peak memory {} KiB\n",
                       o.scene, last - first + 1 - notWon, last - first + 1,
                       wall > 0 ? game / wall : 0.0, peakMemoryKiB());
    return notWon == 0 ? 0 : 1;
}

}  // namespace hp
