#pragma once
// The world: loaded scenes, the clock, and the main loop that drives every component.
//
// One frame, World::frame(dt):
//   start steps due → fixed steps (each: fixedUpdate, then systems' physics step) → update →
//   delayed calls → routines → lateUpdate → label pass (onGUI) → destroy queue → systems' end
//   of frame (scene loads) → input edges cleared.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_set>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/gameobject.hpp"
#include "engine/core/random.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/time.hpp"

namespace hp {

class Application;
class Input;
class PlayerStore;
class Screen;
class World;

// An engine service the world steps: physics, the scene manager, audio, the renderer's hooks.
class System {
  public:
    virtual ~System() = default;
    virtual void fixedStep(float /*dt*/) {}
    // Around a frame's fixed steps (none or several): before the first, and after the last
    // with how far the frame's time lies between the last step and the next (0..1).
    virtual void beforeFixedSteps() {}
    virtual void fixedStepsDone(float /*between*/) {}
    virtual void endOfFrame() {}
    // After every system's end of frame, last thing in the frame (input edges are cleared).
    virtual void frameEnded() {}
    // Called after a scene's objects were all destroyed.
    virtual void sceneUnloaded(Scene&) {}
    // A new active scene was just made, before its objects are built or awake.
    virtual void sceneStarting(Scene&) {}
    // First thing in World::frame(dt), before any step.
    virtual void frameStarting(float /*dt*/) {}
};

class World {
  public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Random& random() { return random_; }
    // Services of the layers above core, kept by the world as systems. Each accessor is
    // defined by the library that owns the type (engine/platform, engine/store), so core
    // neither includes nor links them; code that calls one links that library.
    Input& input();
    Application& application();
    Screen& screen();
    // The progress store; a world without one given uses a private in-memory store.
    PlayerStore& store();
    void setStore(PlayerStore* s);

    // --- scenes ---
    Scene& activeScene() { return *active_; }
    Scene& keepAliveScene() { return *keepAlive_; }
    std::span<const std::unique_ptr<Scene>> scenes() const { return scenes_; }
    // Destroys every object of every scene but the keep-alive one and makes a new empty scene
    // active. The loader then fills it and calls activateScene.
    Scene& replaceActiveScene(std::string name, int buildIndex);
    // Brings a freshly built scene to life: creation steps of all its active objects (in class
    // execution order, then scene order), then their onEnable; start steps follow in the frame.
    void activateScene(Scene& scene);
    // Objects made by the loader are not live until activateScene.
    GameObject& createObject(std::string name, GameObject* parent = nullptr, Scene* scene = nullptr,
                             bool live = true);
    // Moves a root object into the keep-alive scene so it survives scene loads.
    void keepAlive(GameObject& root);
    // First object with that path ("/Canvas/Panel" or "Canvas/Panel") in any loaded scene.
    GameObject* find(std::string_view path) const;
    // For scene loaders: a new object at `position` among parent's children, leaving the
    // children still to be built alone.
    GameObject& insertObject(std::string name, GameObject& parent, size_t position, bool live);
    // Calls f for every object of every scene, depth first, in child order. Parts a scene load
    // left unbuilt (see ChildSource) are built on the way.
    void forEachObject(const std::function<void(GameObject&)>& f) const;
    // Calls f, in the same order, for only the objects with a component whose class passes
    // `wanted` (or of no registered class), building unbuilt parts only where such a
    // component may be.
    void forEachObjectWhere(const ClassFilter& wanted,
                            const std::function<void(GameObject&)>& f) const;
    // The same for the classes Ts (or a subclass registered as such).
    template <class... Ts>
    void forEachObjectHolding(const std::function<void(GameObject&)>& f) const {
        forEachObjectWhere(classesOf({typeid(Ts)...}), f);
    }
    static ClassFilter classesOf(std::vector<std::type_index> types);

    // Deferred to the end of the frame (or `delay` seconds of game time later).
    void destroy(GameObject& o, float delay = 0);
    void destroy(Component& c, float delay = 0);

    // --- the loop ---
    void frame(float dt);
    // Runs due start steps now (the scenario runner's load does a whole frame instead).
    void runPendingStarts();
    // True while frame() steps components (fixed, frame and late steps, delayed calls,
    // routines, labels): nothing may free a component then. False during the destroy queue
    // and the systems' end of frame, where scene loads happen.
    bool inComponentSteps() const { return inSteps_; }
    // Headless runs (tests, scenarios, bots) make background work (scene loads, web requests)
    // finish on the frame after it was asked for, the frame waiting for its worker, so a run
    // depends only on its seed and inputs. The window turns this off: work stays in the
    // background.
    bool waitsForBackgroundWork() const { return waitsForBackgroundWork_; }
    void setWaitsForBackgroundWork(bool wait) { waitsForBackgroundWork_ = wait; }
    // False when nobody looks (bots, benchmarks): work that only feeds the picture (camera
    // placement, wheel-model poses) is skipped. It never changes what happens in the game.
    bool drawsPicture() const { return drawsPicture_; }
    void setDrawsPicture(bool draws) { drawsPicture_ = draws; }
    // Scaled time owed to the next fixed steps: part of what a recorded run starts from.
    double fixedTimeOwed() const { return fixedAccumulator_; }
    void setFixedTimeOwed(double seconds) { fixedAccumulator_ = seconds; }

    // --- delayed calls and routines ---
    void invoke(Component& c, std::string_view op, float seconds);
    void cancelInvoke(Component& c, std::string_view op);
    bool isInvoking(const Component& c, std::string_view op) const;
    void startRoutine(Component& c, Routine r);
    void stopRoutines(const Component& c);

    // --- systems ---
    // One instance of each system class per world, made on first use. Looked up by a small
    // per-class number, since components reach their systems every step.
    template <class T>
    T& system() {
        const size_t id = systemId<T>();
        if (id < systems_.size() && systems_[id]) [[likely]]
            return static_cast<T&>(*systems_[id]);
        return makeSystem<T>(id);
    }
    template <class T>
    T* findSystem() const {
        const size_t id = systemId<T>();
        return id < systems_.size() ? static_cast<T*>(systems_[id].get()) : nullptr;
    }

    // --- fault isolation ---
    // Runs f; a thrown error is logged with the object path, component and step, and only
    // this callback is abandoned. Returns false when it threw.
    template <class F>
    bool guard(const Object* where, std::string_view step, F&& f) {
        try {
            f();
            return true;
        } catch (const std::exception& e) {
            reportError(where, step, e.what());
        } catch (...) {
            reportError(where, step, "unknown error");
        }
        return false;
    }
    void reportError(const Object* where, std::string_view step, std::string_view what);
    size_t errorCount() const { return errorCount_; }

    // --- internal, used by GameObject and Component ---
    void componentAdded(Component& c);
    void objectActivated(GameObject& o);
    void objectDeactivated(GameObject& o);
    void componentEnabledChanged(Component& c);
    // Drops a component being deleted from the step lists, without calling it.
    void componentGone(Component& c);
    void objectReparented(GameObject& o, Scene* from);
    // Watched transforms whose pose went stale since the list was last cleared (a destroyed
    // object's may be among them: compare, never read through them).
    void transformMoved(Transform& t) { movedTransforms_.push_back(&t); }
    std::vector<Transform*>& movedTransforms() { return movedTransforms_; }
    // Counts tag changes, for lookups that keep what carries a tag.
    void tagChanged() { ++tagChanges_; }
    uint64_t tagChanges() const { return tagChanges_; }
    // Memory for one GameObject: a destroyed object's, or new.
    void* objectMemory();
    void releaseObjectMemory(void* p);

  private:
    struct DelayedCall {
        Ref<Component> target;
        std::string op;
        double at;
        long long seq;
    };
    struct RoutineEntry {
        Ref<Component> owner;
        Routine::Handle handle;
    };
    struct StepList {
        std::vector<Component*> items;
        size_t holes = 0;
    };
    struct PendingDestroy {
        Ref<Object> target;
        double at;
    };

    void awakeAndEnable(Component& c);
    void enable(Component& c);
    void disable(Component& c);
    void addToLists(Component& c);
    void removeFromLists(Component& c);
    void runStep(StepList& list, int slot, void (Component::*step)(), const char* name);
    void compact(StepList& list, int slot);
    void flushStarts();
    void runDelayedCalls();
    void runRoutines();
    bool resumeRoutine(RoutineEntry& e);  // false when finished or dropped
    void armWait(Routine::Handle h);
    bool waitReady(Routine::Handle h);
    void destroyHandle(Routine::Handle h);
    void runDestroyQueue(bool all);
    void destroyNow(GameObject& o);
    void destroyNow(Component& c);
    void teardown(GameObject& o);
    void unloadObjects(Scene& s);

    Time time_;
    Random random_;

    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* active_ = nullptr;
    Scene* keepAlive_ = nullptr;

    StepList lists_[4];
    std::vector<Ref<Component>> pendingStarts_;
    std::vector<DelayedCall> delayed_;
    long long delayedSeq_ = 0;
    std::vector<RoutineEntry> routines_;
    std::vector<PendingDestroy> destroyQueue_;
    std::vector<void*> spareObjects_;  // memory of destroyed GameObjects
    static size_t nextSystemId();
    // The rare first use, kept out of system() so that the lookup stays small enough to inline.
    template <class T>
    [[gnu::noinline]] T& makeSystem(size_t id) {
        auto s = std::make_unique<T>(*this);
        T& ref = *s;
        if (id >= systems_.size()) systems_.resize(id + 1);
        systemOrder_.push_back(id);
        systems_[id] = std::move(s);
        return ref;
    }
    template <class T>
    static size_t systemId() {
        static const size_t id = nextSystemId();
        return id;
    }
    bool waitsForBackgroundWork_ = true;
    bool drawsPicture_ = true;
    std::vector<std::unique_ptr<System>> systems_;  // by systemId, null where not made
    std::vector<size_t> systemOrder_;               // ids in the order they were made
    double fixedAccumulator_ = 0;
    size_t errorCount_ = 0;
    uint64_t tagChanges_ = 0;
    std::vector<Transform*> movedTransforms_;
    std::unordered_set<std::string> reported_;
    bool tearingDown_ = false;
    bool inSteps_ = false;
};

}  // namespace hp
