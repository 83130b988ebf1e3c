/*
 * Takes components from awake through their per-frame steps to onDestroy, inside the scenes and
 * systems the world owns. A component that becomes active passes through awakeAndEnable and
 * enable, waits in pendingStarts_ until flushStarts calls its start, and only then joins the
 * lists_ that runStep walks. On the way out, disable blanks its list entries and teardown calls
 * onDestroy before the memory goes. Destruction asked for through destroy waits in a queue until
 * the frame's component steps are over. Callbacks can re-enter this code, so state flags are set
 * before a callback runs, and weak Refs are checked after it where the target may be gone.
 */
#include "engine/core/world.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include <sanitizer/asan_interface.h>

#include "engine/core/class_directory.hpp"
#include "engine/core/log.hpp"

namespace hp {
namespace {

// These index lists_, Component::listSlot_ and kSlotMask alike, so the masks must stay in this
// order.
constexpr int kUpdate = 0, kFixed = 1, kLate = 2, kGui = 3;
constexpr uint8_t kSlotMask[4] = {kStepUpdate, kStepFixedUpdate, kStepLateUpdate, kStepGui};
// Slack in seconds for time comparisons, so that rounding does not push a step or a destruction
// that is due now into the next frame.
constexpr double kTimeEpsilon = 1e-6;

}  // namespace

// The keep-alive scene comes first and is never erased, so lookups and walks over scenes_ reach it
// before the active scene.
World::World() {
    scenes_.push_back(std::make_unique<Scene>(*this, "DontDestroyOnLoad", -1, true));
    keepAlive_ = scenes_.back().get();
    scenes_.push_back(std::make_unique<Scene>(*this, "Untitled", -1));
    active_ = scenes_.back().get();
}

// Objects are torn down while the systems still exist, since onDisable and onDestroy may call
// them. Systems then go newest first, as a later one may rely on an earlier one. Spare blocks are
// freed last, to include those handed back along the way.
World::~World() {
    tearingDown_ = true;
    for (auto& s : scenes_) unloadObjects(*s);
    for (auto& r : routines_) destroyHandle(r.handle);
    routines_.clear();
    scenes_.clear();
    for (auto it = systemOrder_.rbegin(); it != systemOrder_.rend(); ++it) systems_[*it].reset();
    for (void* p : spareObjects_) {
        ASAN_UNPOISON_MEMORY_REGION(p, sizeof(GameObject));
        ::operator delete(p);
    }
}

// Ids are shared by all worlds in the process, so one world's systems_ can have null gaps where
// only another world made that system. The counter is atomic because worlds may run on different
// threads.
size_t World::nextSystemId() {
    static std::atomic<size_t> next{0};
    return next++;
}

// --- scenes and objects ---

void* World::objectMemory() {
    // Returns raw memory only; the placement new in createObject and insertObject constructs the
    // object. A reused block must be unpoisoned before that constructor writes to it.
    if (spareObjects_.empty()) return ::operator new(sizeof(GameObject));
    void* p = spareObjects_.back();
    spareObjects_.pop_back();
    ASAN_UNPOISON_MEMORY_REGION(p, sizeof(GameObject));
    return p;
}

void World::releaseObjectMemory(void* p) {
    // Poisoned while spare: the address sanitizer still catches a use after destroy.
    ASAN_POISON_MEMORY_REGION(p, sizeof(GameObject));
    spareObjects_.push_back(p);
}

// Each old scene is emptied, then reported to the systems while the Scene itself still exists, and
// only afterwards are the scenes freed. The game clock runs on; only timeSinceLevelLoad restarts.
Scene& World::replaceActiveScene(std::string name, int buildIndex) {
    for (auto& s : scenes_) {
        if (s->isKeepAlive()) continue;
        unloadObjects(*s);
        // Walked by index because a callback may ask for a system not made yet, which appends to
        // systemOrder_ and would invalidate iterators.
        for (size_t i = 0; i < systemOrder_.size(); ++i)
            systems_[systemOrder_[i]]->sceneUnloaded(*s);
    }
    std::erase_if(scenes_, [](auto& s) { return !s->isKeepAlive(); });
    scenes_.push_back(std::make_unique<Scene>(*this, std::move(name), buildIndex));
    active_ = scenes_.back().get();
    time_.timeSinceLevelLoad = 0;
    for (size_t i = 0; i < systemOrder_.size(); ++i)
        systems_[systemOrder_[i]]->sceneStarting(*active_);
    return *active_;
}

// Every root is torn down before any is freed, so an onDestroy can still reach other objects of
// the scene. Assets go last, since the objects may be using them.
void World::unloadObjects(Scene& s) {
    for (auto& r : s.roots_) teardown(*r);
    s.roots_.clear();
    s.assets_.clear();
}

namespace {

// Marks a freshly built tree live and lists the components of its active part, in tree order.
void collectForActivation(GameObject& o, bool parentActive, std::vector<Component*>& out) {
    // Inactive objects become live too, but their components are not listed: objectActivated wakes
    // those when the object is switched on. Unbuilt children stay unbuilt.
    o.setLive(true);
    const bool active = parentActive && o.activeSelf();
    if (active)
        for (auto& c : o.components()) out.push_back(c.get());
    for (auto& ch : o.builtChildren()) collectForActivation(*ch, active, out);
}

}  // namespace

// Collecting first makes the whole tree live before the first awake runs. Each component then gets
// awake followed directly by onEnable, before the next component's awake.
void World::activateScene(Scene& scene) {
    std::vector<Component*> comps;
    for (auto& r : scene.roots_) collectForActivation(*r, true, comps);
    // Each component's order is asked once, not at every comparison of the sort.
    const ClassDirectory* d = ClassDirectory::current();
    std::vector<std::pair<int, Component*>> ordered;
    ordered.reserve(comps.size());
    for (Component* c : comps)
        ordered.emplace_back(d && c->classInfo() ? d->executionOrder(*c->classInfo()) : 0, c);
    // Stable, so equal orders keep tree order: A(0), B(-100), C(0) wakes as B, A, C.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Ref<Component>> refs;
    refs.reserve(ordered.size());
    for (auto& [order, c] : ordered) refs.emplace_back(c);
    // An earlier awake may have freed this component or switched its object off, so both are
    // checked again just before its turn.
    for (auto& r : refs) {
        Component* c = r.tryGet();
        if (c && c->gameObject().activeInHierarchy()) awakeAndEnable(*c);
    }
}

// Without an explicit scene the object takes its parent's, or the active one if it has no parent.
// The parent must be set before refreshActiveInHierarchy, which depends on it.
GameObject& World::createObject(std::string name, GameObject* parent, Scene* scene, bool live) {
    if (parent) parent->buildChildren();  // a new child goes after its file's children
    if (!scene) scene = parent ? parent->scene_ : active_;
    std::unique_ptr<GameObject> o(new (*this) GameObject(*this, scene, std::move(name)));
    GameObject& ref = *o;
    ref.live_ = live;
    ref.parent_ = parent;
    ref.refreshActiveInHierarchy();
    if (parent)
        parent->children_.push_back(std::move(o));
    else
        scene->roots_.push_back(std::move(o));
    return ref;
}

// A position past the end appends: 5 among 3 children becomes 3. Unlike createObject, this does
// not build the parent's pending children, so a loader can call it while building them.
GameObject& World::insertObject(std::string name, GameObject& parent, size_t position, bool live) {
    std::unique_ptr<GameObject> o(new (*this) GameObject(*this, parent.scene_, std::move(name)));
    GameObject& ref = *o;
    ref.live_ = live;
    ref.parent_ = &parent;
    ref.refreshActiveInHierarchy();
    auto& list = parent.children_;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(position, list.size())),
                std::move(o));
    return ref;
}

// Moves the whole tree that o belongs to, even when o is a child. Calling it again does nothing.
void World::keepAlive(GameObject& o) {
    GameObject& root = *o.root();
    if (root.scene_ == keepAlive_) return;
    auto& list = root.scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& u) { return u.get() == &root; });
    if (it == list.end()) return;
    // Ownership is taken out before the erase, which would otherwise free the tree.
    std::unique_ptr<GameObject> self = std::move(*it);
    list.erase(it);
    keepAlive_->roots_.push_back(std::move(self));
    std::function<void(GameObject&)> move = [&](GameObject& g) {
        g.scene_ = keepAlive_;
        for (auto& c : g.children_) move(*c);
    };
    move(root);
}

// The subtree follows its new parent's scene; an object left without a parent keeps the scene it
// had.
void World::objectReparented(GameObject& o, Scene*) {
    std::function<void(GameObject&)> move = [&](GameObject& g) {
        g.scene_ = o.parent_ ? o.parent_->scene_ : g.scene_;
        for (auto& c : g.children_) move(*c);
    };
    move(o);
}

GameObject* World::find(std::string_view path) const {
    for (auto& s : scenes_)
        if (GameObject* g = s->find(path)) return g;
    return nullptr;
}

// f runs on an object before its children are built. The sizes are read again on each turn, so
// objects that f appends further along are visited as well.
void World::forEachObject(const std::function<void(GameObject&)>& f) const {
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        f(o);
        o.buildChildren();
        for (size_t i = 0; i < o.children_.size(); ++i) walk(*o.children_[i]);
    };
    for (auto& s : scenes_)
        for (size_t i = 0; i < s->roots_.size(); ++i) walk(*s->roots_[i]);
}

void World::forEachObjectWhere(const ClassFilter& wanted,
                               const std::function<void(GameObject&)>& f) const {
    // Built once for the whole walk and used both on components that exist and on parts not built
    // yet.
    const ClassQuery query(wanted);
    // A component of no registered class could be anything: its object is visited.
    auto holds = [&](const GameObject& o) {
        for (const auto& c : o.components_)
            if (!c->classInfo() || query.wants(*c->classInfo())) return true;
        return false;
    };
    auto walk = [&](auto& self, GameObject& o) -> void {
        if (holds(o)) f(o);
        if (const ChildSource* source = o.childSource(); source && source->mayHold(o, query))
            o.buildChildren();
        // Children already built are walked even when this object does not match and its source
        // holds nothing wanted.
        for (size_t i = 0; i < o.children_.size(); ++i) self(self, *o.children_[i]);
    };
    for (auto& s : scenes_)
        for (size_t i = 0; i < s->roots_.size(); ++i) walk(walk, *s->roots_[i]);
}

// An empty list gives a filter that accepts nothing. In the returned filter d can be null only for
// that empty list, where the loop never reaches it. The filter keeps pointers into the class
// directory, which must outlive it.
ClassFilter World::classesOf(std::vector<std::type_index> types) {
    const ClassDirectory* d = ClassDirectory::current();
    std::vector<const ClassInfo*> classes;
    for (std::type_index t : types) {
        const ClassInfo* c = d ? d->findClass(t) : nullptr;
        // A class the registry does not know could be anything: build everything.
        if (!c) return [](const ClassInfo&) { return true; };
        classes.push_back(c);
    }
    return [d, classes = std::move(classes)](const ClassInfo& c) {
        for (const ClassInfo* wanted : classes)
            if (d->isSubclass(c, *wanted)) return true;
        return false;
    };
}

// --- lifecycle ---

void World::awakeAndEnable(Component& c) {
    // awake may lead to the component being freed, so c is not touched again until the Ref
    // confirms it is alive.
    Ref<Component> ref(c);
    if (!c.awoken_) {
        // Set before the call, so that an activation from inside awake does not run it twice, and
        // an awake that throws is not retried.
        c.awoken_ = true;
        guard(&c, "awake", [&] { c.awake(); });
        if (!ref.alive()) return;
    }
    // awake may have disabled the component, or already enabled it through a nested call; running_
    // stops a second onEnable.
    if (c.enabled_ && !c.running_ && c.gameObject().activeInHierarchy()) enable(c);
}

void World::enable(Component& c) {
    // Set first, so that a component disabling itself inside onEnable counts as running and gets
    // its onDisable. The check after the call then keeps it off the lists.
    c.running_ = true;
    Ref<Component> ref(c);
    guard(&c, "onEnable", [&] { c.onEnable(); });
    if (!ref.alive() || !c.running_) return;
    // A component that has started goes straight back to its steps; a new one must wait for start.
    // startQueued_ keeps it to one queue entry when it is switched off and on before then.
    if (c.started_) {
        addToLists(c);
    } else if (!c.startQueued_) {
        c.startQueued_ = true;
        pendingStarts_.push_back(ref);
    }
}

// Does nothing for a component that is not running, so each onEnable is paired with at most one
// onDisable. Routines are left alone here; callers that want them ended call stopRoutines as well.
void World::disable(Component& c) {
    if (!c.running_) return;
    c.running_ = false;
    removeFromLists(c);
    guard(&c, "onDisable", [&] { c.onDisable(); });
}

void World::componentAdded(Component& c) {
    awakeAndEnable(c);
}

void World::componentEnabledChanged(Component& c) {
    if (c.enabled_ && c.gameObject().activeInHierarchy())
        awakeAndEnable(c);
    else
        disable(c);
}

// No callbacks, since the component is already being deleted. Clearing its list entries keeps
// runStep from following a dangling pointer.
void World::componentGone(Component& c) {
    removeFromLists(c);
    c.running_ = false;
}

void World::objectActivated(GameObject& o) {
    if (!o.activeInHierarchy()) return;
    // What becomes active is built first, before any of it wakes up.
    o.buildChildren();
    Ref<GameObject> ref(o);
    for (size_t i = 0; i < o.components_.size() && ref.alive(); ++i) {
        Component& c = *o.components_[i];
        // Checked for each component, because a previous one's callback may have switched the
        // object off again.
        if (o.activeInHierarchy()) awakeAndEnable(c);
    }
    for (size_t i = 0; ref.alive() && i < o.children_.size(); ++i) {
        GameObject& ch = *o.children_[i];
        // A child switched off itself stays off, along with everything below it.
        if (ch.activeSelf_) objectActivated(ch);
    }
}

// Deactivating an object also ends its components' routines, whereas disabling a single component
// through componentEnabledChanged does not.
void World::objectDeactivated(GameObject& o) {
    Ref<GameObject> ref(o);
    for (size_t i = 0; i < o.components_.size() && ref.alive(); ++i) {
        Component& c = *o.components_[i];
        disable(c);
        stopRoutines(c);
    }
    for (size_t i = 0; ref.alive() && i < o.children_.size(); ++i) {
        GameObject& ch = *o.children_[i];
        if (ch.activeSelf_) objectDeactivated(ch);
    }
}

// A slot of -1 means not listed, so adding twice is harmless. Components join at the end, which
// makes the order within a step the order of joining.
void World::addToLists(Component& c) {
    for (int s = 0; s < 4; ++s) {
        if (!(c.steps_ & kSlotMask[s]) || c.listSlot_[s] >= 0) continue;
        c.listSlot_[s] = static_cast<int>(lists_[s].items.size());
        lists_[s].items.push_back(&c);
    }
}

void World::removeFromLists(Component& c) {
    for (int s = 0; s < 4; ++s) {
        int i = c.listSlot_[s];
        if (i < 0) continue;
        // Blanked rather than erased: a runStep in progress walks this list by index, and shifting
        // the items would make it skip one. compact closes the holes afterwards.
        lists_[s].items[static_cast<size_t>(i)] = nullptr;
        ++lists_[s].holes;
        c.listSlot_[s] = -1;
    }
}

// Keeps the order and renumbers the slots: [A, null, B, null] becomes [A, B] and B's slot goes
// from 2 to 1. The write index never passes the read index, so no unread item is overwritten.
void World::compact(StepList& list, int slot) {
    if (list.holes == 0) return;
    size_t w = 0;
    for (size_t r = 0; r < list.items.size(); ++r) {
        Component* c = list.items[r];
        if (!c) continue;
        c->listSlot_[slot] = static_cast<int>(w);
        list.items[w++] = c;
    }
    list.items.resize(w);
    list.holes = 0;
}

void World::runStep(StepList& list, int slot, void (Component::*step)(), const char* name) {
    // Fixed at the start, so a component that joins during this step first runs the next time.
    // Items are fetched by index because joining may reallocate the vector.
    const size_t n = list.items.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list.items[i];
        if (!c) continue;
        try {
            (c->*step)();
        } catch (const std::exception& e) {
            reportError(c, name, e.what());
        } catch (...) {
            reportError(c, name, "unknown error");
        }
    }
    compact(list, slot);
}

void World::flushStarts() {
    // Starts may enable further components; take them in the same pass.
    for (size_t i = 0; i < pendingStarts_.size(); ++i) {
        // The pointer is copied out, since start may append to pendingStarts_ and move its
        // storage.
        Component* c = pendingStarts_[i].tryGet();
        if (!c) continue;
        // Cleared even if start is skipped below, so that a component disabled in the meantime can
        // be queued again when it is enabled.
        c->startQueued_ = false;
        if (!c->running_ || c->started_) continue;
        // Set before the call, so start runs once at most. A start that throws still leaves the
        // component joining its step lists.
        c->started_ = true;
        Ref<Component> ref(*c);
        guard(c, "start", [&] { c->start(); });
        if (ref.alive() && c->running_) addToLists(*c);
    }
    pendingStarts_.clear();
}

void World::runPendingStarts() {
    flushStarts();
}

// --- the loop ---

void World::frame(float dt) {
    // A negative or non-finite dt becomes a frame in which no time passes; its steps still run.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    for (size_t i = 0; i < systemOrder_.size(); ++i) systems_[systemOrder_[i]]->frameStarting(dt);
    struct StepsFlag {
        bool& flag;
        bool was;
        explicit StepsFlag(bool& f) : flag(f), was(f) { flag = true; }
        ~StepsFlag() { flag = was; }
    };
    // Held in an optional so that it can be dropped before the destroy queue runs. Its destructor
    // also restores the old value if something throws.
    std::optional<StepsFlag> stepping(std::in_place, inSteps_);
    time_.unscaledDeltaTime = dt;
    // The limit applies before the scale: dt 0.5 at scale 2 gives 1/3 * 2, about 0.67 s of game
    // time, while unscaledTime still advances by 0.5.
    float scaled = std::min(dt, time_.maximumDeltaTime) * time_.scale();
    time_.deltaTime = scaled;
    time_.time += scaled;
    time_.unscaledTime += dt;
    time_.timeSinceLevelLoad += scaled;
    ++time_.frameCount;

    flushStarts();

    // Fixed steps from accumulated scaled time.
    const float fixed = std::max(0.001f, time_.fixedDeltaTime);
    // With fixed at 0.02 and nothing owed, a scaled 0.05 runs two steps and leaves 0.01, so
    // between is 0.5. The default limit of 1/3 s allows ceil(16.67) = 17 steps a frame.
    fixedAccumulator_ += scaled;
    int maxSteps = std::max(1, static_cast<int>(std::ceil(time_.maximumDeltaTime / fixed)));
    int steps = 0;
    for (size_t i = 0; i < systemOrder_.size(); ++i) systems_[systemOrder_[i]]->beforeFixedSteps();
    while (fixedAccumulator_ + kTimeEpsilon >= fixed && steps < maxSteps) {
        // Components created in the previous fixed step get their start before the next one.
        flushStarts();
        time_.inFixedStep = true;
        time_.deltaTime = fixed;
        runStep(lists_[kFixed], kFixed, &Component::fixedUpdate, "fixedUpdate");
        for (size_t i = 0; i < systemOrder_.size(); ++i)
            systems_[systemOrder_[i]]->fixedStep(fixed);
        time_.inFixedStep = false;
        time_.deltaTime = scaled;
        fixedAccumulator_ -= fixed;
        ++steps;
    }
    // Drops time the step limit could not cover, so slow frames do not pile up ever more work. At
    // scale 4 a 1/3 s frame adds 1.33 s; 17 steps use 0.34 and the remaining 0.99 is cut to 0.02.
    if (steps == maxSteps) fixedAccumulator_ = std::min(fixedAccumulator_, double(fixed));
    // The epsilon above can let a step run slightly early and leave the accumulator just below
    // zero, hence the clamp.
    const float between = std::clamp(static_cast<float>(fixedAccumulator_ / fixed), 0.f, 1.f);
    for (size_t i = 0; i < systemOrder_.size(); ++i)
        systems_[systemOrder_[i]]->fixedStepsDone(between);

    flushStarts();
    runStep(lists_[kUpdate], kUpdate, &Component::update, "update");
    runDelayedCalls();
    runRoutines();
    // Components that start here missed this frame's update but still get its lateUpdate; their
    // first update comes next frame.
    flushStarts();
    runStep(lists_[kLate], kLate, &Component::lateUpdate, "lateUpdate");
    runStep(lists_[kGui], kGui, &Component::onGUI, "onGUI");
    stepping.reset();
    runDestroyQueue(false);
    for (size_t i = 0; i < systemOrder_.size(); ++i) systems_[systemOrder_[i]]->endOfFrame();
    for (size_t i = 0; i < systemOrder_.size(); ++i) systems_[systemOrder_[i]]->frameEnded();
}

// --- destroy ---

void World::destroy(GameObject& o, float delay) {
    // A negative, NaN or infinite delay counts as zero. Only an object due at once is marked
    // pending; one with a delay shows no sign until its time comes.
    if (!std::isfinite(delay) || delay < 0) delay = 0;
    if (delay == 0) o.pendingDestroy_ = true;
    destroyQueue_.push_back({Ref<Object>(&o), time_.time + delay});
}

void World::destroy(Component& c, float delay) {
    if (!std::isfinite(delay) || delay < 0) delay = 0;
    destroyQueue_.push_back({Ref<Object>(&c), time_.time + delay});
}

void World::runDestroyQueue(bool all) {
    // onDestroy may queue more; bounded so a self-reproducing chain cannot hang the frame.
    for (int pass = 0; pass < 8; ++pass) {
        // Due entries are copied out and erased before any callback runs, because onDestroy may
        // add to destroyQueue_. What is still due after the last pass waits for the next frame.
        std::vector<PendingDestroy> due;
        for (auto& d : destroyQueue_)
            if (all || d.at <= time_.time + kTimeEpsilon) due.push_back(d);
        if (due.empty()) return;
        std::erase_if(destroyQueue_, [&](const PendingDestroy& d) {
            return all || d.at <= time_.time + kTimeEpsilon;
        });
        for (auto& d : due) {
            // If a parent and its child are both due, freeing the parent takes the child along;
            // the child's Ref then yields null, both casts fail and the entry is passed over.
            Object* o = d.target.tryGet();
            if (auto* g = dynamic_cast<GameObject*>(o))
                destroyNow(*g);
            else if (auto* c = dynamic_cast<Component*>(o))
                destroyNow(*c);
        }
    }
}

void World::teardown(GameObject& o) {
    // All components are disabled before the first onDestroy, so none is still running while a
    // sibling is being destroyed.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        disable(c);
        stopRoutines(c);
    }
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        // A component that never woke gets no onDestroy. Clearing the flag before the call keeps a
        // second teardown from repeating it.
        if (c.awoken_) {
            c.awoken_ = false;
            guard(&c, "onDestroy", [&] { c.onDestroy(); });
        }
    }
    o.live_ = false;
    for (size_t i = 0; i < o.children_.size(); ++i) teardown(*o.children_[i]);
}

void World::destroyNow(GameObject& o) {
    teardown(o);
    // Looked up after teardown, since a callback there may have moved the object to another
    // parent.
    auto& list = o.parent_ ? o.parent_->children_ : o.scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& u) { return u.get() == &o; });
    if (it != list.end()) list.erase(it);  // frees the object and its subtree
}

void World::destroyNow(Component& c) {
    disable(c);
    stopRoutines(c);
    if (c.awoken_) {
        c.awoken_ = false;
        guard(&c, "onDestroy", [&] { c.onDestroy(); });
    }
    auto& list = c.owner_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& u) { return u.get() == &c; });
    // Frees c, so nothing may use it after this.
    if (it != list.end()) list.erase(it);
}

// --- errors ---

void World::reportError(const Object* where, std::string_view step, std::string_view what) {
    ++errorCount_;
    std::string place;
    if (auto* c = dynamic_cast<const Component*>(where))
        place = fmt::format("{} {}.{}", c->gameObject().path(), c->typeName(), step);
    else if (where)
        place = fmt::format("{} {}", where->describe(), step);
    else
        place = std::string(step);
    // The generation tells apart objects that reuse a handle index, so a new object's first
    // failure is logged as an error again.
    std::string key = fmt::format("{}:{}:{}:{}", where ? where->handleIndex() : 0,
                                  where ? where->handleGeneration() : 0, step, what);
    // A failing step that repeats every frame is logged once, then only at debug level.
    bool first = reported_.insert(key).second;
    // Bounds the memory used; after clearing, a failure that keeps repeating is logged once more
    // as an error.
    if (reported_.size() > 100000) reported_.clear();
    log::write(first ? LogLevel::error : LogLevel::debug,
               fmt::format("scene error: {}: {}", place, what));
}

}  // namespace hp
