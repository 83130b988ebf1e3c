// Delayed calls and routines: both count scaled game time and are resumed once per frame.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/class_directory.hpp"
#include "engine/core/world.hpp"

namespace hp {
namespace {
// Slack for deadlines, since game time is a sum of frame steps and can land a hair short. With a
// deadline of 2.5 and the clock at 2.4999995, the sum 2.5000005 counts as due now and not a frame
// later.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

// --- delayed calls ---

void World::invoke(Component& c, std::string_view op, float seconds) {
    // A NaN, infinite or negative delay becomes 0. Even then nothing runs here: the call waits for
    // the next runDelayedCalls pass.
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    delayed_.push_back({Ref<Component>(c), std::string(op), time_.time + seconds, delayedSeq_++});
}

void World::cancelInvoke(Component& c, std::string_view op) {
    Ref<Component> r(c);
    // An empty op matches each pending call of this component; otherwise the name must be equal.
    std::erase_if(delayed_, [&](const DelayedCall& d) {
        return d.target == r && (op.empty() || d.op == op);
    });
}

bool World::isInvoking(const Component& c, std::string_view op) const {
    Ref<Component> r(const_cast<Component&>(c));
    return std::any_of(delayed_.begin(), delayed_.end(), [&](const DelayedCall& d) {
        return d.target == r && (op.empty() || d.op == op);
    });
}

void World::runDelayedCalls() {
    std::erase_if(delayed_, [](const DelayedCall& d) { return !d.target.alive(); });
    std::vector<DelayedCall> due;
    for (auto& d : delayed_)
        if (d.at <= time_.time + kTimeEpsilon) due.push_back(d);
    if (due.empty()) return;
    // Due calls leave delayed_ before the first one runs, because an operation may call invoke and
    // change the vector. An entry added that way, even with delay 0, waits for the next pass, so a
    // call that schedules itself again cannot loop here.
    std::erase_if(delayed_,
                  [&](const DelayedCall& d) { return d.at <= time_.time + kTimeEpsilon; });
    // Deadline order, with seq breaking ties: entries (at 2.0, seq 5), (1.5, 7) and (2.0, 3) run
    // as seq 7, 3, 5.
    std::sort(due.begin(), due.end(),
              [](auto& a, auto& b) { return a.at != b.at ? a.at < b.at : a.seq < b.seq; });
    for (auto& d : due) {
        Component* c = d.target.tryGet();
        if (!c) continue;  // died earlier in this pass
        guard(c, "delayed call " + d.op, [&] {
            const ClassDirectory* dir = ClassDirectory::current();
            std::string err = dir ? dir->callOperation(*c, d.op) : "no class registry";
            if (!err.empty())
                throw SceneError(fmt::format("delayed call of unknown operation '{}'", d.op));
        });
    }
}

// --- routines ---

void World::startRoutine(Component& c, Routine r) {
    if (!r.valid()) return;
    if (!c.gameObject().activeInHierarchy()) {
        reportError(&c, "startRoutine", "routine started on an inactive object");
        return;
    }
    // The first stretch of the routine runs right here, before startRoutine returns; the entry is
    // stored only if the routine stopped at a wait.
    RoutineEntry e{Ref<Component>(c), r.release()};
    if (resumeRoutine(e)) routines_.push_back(std::move(e));
}

void World::stopRoutines(const Component& c) {
    Ref<Component> r(const_cast<Component&>(c));
    // Marked only: the routine asking may be the one running now; it is freed after it yields.
    for (auto& e : routines_)
        if (e.owner == r) e.owner.reset();
}

bool World::resumeRoutine(RoutineEntry& e) {
    Component* c = e.owner.tryGet();
    if (!c) return false;
    auto& p = e.handle.promise();
    // Cleared before resuming, so that no deadline or armed flag of the old wait carries over into
    // the next one.
    p.wait = {};
    try {
        e.handle.resume();
    } catch (const std::exception& ex) {
        reportError(c, "routine", ex.what());
        destroyHandle(e.handle);
        return false;
    }
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& ex) {
            reportError(e.owner.tryGet(), "routine", ex.what());
        } catch (...) {
            reportError(e.owner.tryGet(), "routine", "unknown error");
        }
        destroyHandle(e.handle);
        return false;
    }
    if (e.handle.done() || !e.owner.alive()) {
        destroyHandle(e.handle);
        return false;
    }
    armWait(e.handle);
    return true;
}

// Fixes the deadline of the innermost wait, counted from now: 0.5 seconds at time 2.0 gives until
// = 2.5, and a frame wait at frame 10 gives frame 11. A wait already armed keeps its deadline.
void World::armWait(Routine::Handle h) {
    auto& w = h.promise().wait;
    if (w.kind == Routine::Wait::Kind::child) {
        armWait(w.child);
        return;
    }
    if (w.armed) return;
    w.armed = true;
    if (w.kind == Routine::Wait::Kind::seconds) w.until = time_.time + w.seconds;
    if (w.kind == Routine::Wait::Kind::frame) w.frame = time_.frameCount + 1;
}

bool World::waitReady(Routine::Handle h) {
    auto& w = h.promise().wait;
    switch (w.kind) {
        case Routine::Wait::Kind::none:
            return true;
        case Routine::Wait::Kind::seconds:
            return time_.time + kTimeEpsilon >= w.until;
        case Routine::Wait::Kind::frame:
            return time_.frameCount >= w.frame;
        case Routine::Wait::Kind::until:
            return w.ready();
        case Routine::Wait::Kind::child: {
            // The parent's poll drives the child: once the child's own wait is over it is resumed
            // here, and the parent stays suspended until the child is done.
            Routine::Handle ch = w.child;
            if (!waitReady(ch)) return false;
            ch.promise().wait = {};
            ch.resume();
            if (ch.promise().error) {
                auto err = ch.promise().error;
                destroyHandle(ch);
                // Cleared before rethrowing, because the caller then destroys the parent, and
                // destroyHandle would otherwise free this child twice.
                w.child = {};
                std::rethrow_exception(err);
            }
            if (!ch.done()) {
                armWait(ch);
                return false;
            }
            destroyHandle(ch);
            w.child = {};
            // With the child gone the parent has nothing left to wait for and goes on in the same
            // frame.
            w.kind = Routine::Wait::Kind::none;
            return true;
        }
    }
    return true;
}

void World::destroyHandle(Routine::Handle h) {
    if (!h) return;
    auto& w = h.promise().wait;
    if (w.kind == Routine::Wait::Kind::child && w.child) destroyHandle(w.child);
    h.destroy();
}

void World::runRoutines() {
    // The count is taken up front: routines started during this pass have already run their first
    // stretch and are not polled until the next one. Finished slots only get an empty handle, so
    // indexes stay valid until the erase at the end.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry& e = routines_[i];
        if (!e.handle) continue;
        Component* c = e.owner.tryGet();
        if (!c) {
            destroyHandle(e.handle);
            e.handle = {};
            continue;
        }
        bool ready = false;
        if (!guard(c, "routine", [&] { ready = waitReady(e.handle); })) {
            // Indexed again instead of using e, since waitReady may have resumed a child that
            // started a routine and reallocated the vector.
            destroyHandle(routines_[i].handle);
            routines_[i].handle = {};
            continue;
        }
        if (!ready) continue;
        RoutineEntry copy = routines_[i];
        bool alive = resumeRoutine(copy);  // may start routines, growing routines_
        routines_[i].handle = alive ? copy.handle : Routine::Handle{};
        // stopRoutines called by the running routine resets the owner in the stored entry, not in
        // the copy, so the stored one is checked after the resume.
        if (alive && !routines_[i].owner.alive()) {
            destroyHandle(routines_[i].handle);
            routines_[i].handle = {};
        }
    }
    // Routines stopped from outside while waiting.
    for (auto& e : routines_)
        if (e.handle && !e.owner.alive()) {
            destroyHandle(e.handle);
            e.handle = {};
        }
    std::erase_if(routines_, [](const RoutineEntry& e) { return !e.handle; });
}

}  // namespace hp
