/*
 * Runs small state machines that tween child transforms, and keeps the named parameters that steer
 * them. Setters write into params_; each update tests the controller's transitions against those
 * values, enters at most one new state that way, then advances time_ and writes the pose. Entering
 * a state records a start and an end value per track in tweens_, and applyPose blends between them
 * from a normalized time of 0 to 1. The IK slots are plain storage that the state machine does not
 * touch.
 */
#include "engine/media/animator.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {

// The strings here and in the registrations below are the keys scene data uses, so renaming one
// breaks scenes that mention it.
HP_REGISTER(AnimatorTrack)
    .field("target", &AnimatorTrack::target)
    .field("property", &AnimatorTrack::property)
    .field("value", &AnimatorTrack::value);
HP_REGISTER(AnimatorState)
    .field("state", &AnimatorState::state)
    .field("duration", &AnimatorState::duration)
    .field("loop", &AnimatorState::loop)
    .field("ease", &AnimatorState::ease)
    .field("next", &AnimatorState::next)
    .field("tracks", &AnimatorState::tracks);
HP_REGISTER(AnimatorTransition)
    .field("from", &AnimatorTransition::from)
    .field("to", &AnimatorTransition::to)
    .field("parameter", &AnimatorTransition::parameter)
    .field("condition", &AnimatorTransition::condition)
    .field("threshold", &AnimatorTransition::threshold);
HP_REGISTER(AnimatorController)
    .field("states", &AnimatorController::states)
    .field("transitions", &AnimatorController::transitions)
    .field("defaultState", &AnimatorController::defaultState);
HP_REGISTER(Animator)
    .field("controller", &Animator::controller)
    .field("speed", &Animator::speed)
    .op("Play", &Animator::Play)
    .op("SetTrigger", &Animator::SetTrigger)
    .op("ResetTrigger", &Animator::ResetTrigger);

namespace {

// NaN becomes 0; other values are clamped, so 1.5 gives 1.
float weight01(float w) {
    return std::isnan(w) ? 0.f : clamp01(w);
}

}  // namespace

// --- AnimatorController ---

AnimatorState* AnimatorController::findState(std::string_view name) const {
    // Dead references are skipped, and of two states with the same name the first in the list
    // wins.
    for (auto& s : states)
        if (AnimatorState* st = s.tryGet(); st && st->state == name) return st;
    return nullptr;
}

const AnimatorTransition* AnimatorController::transitionOn(std::string_view parameter) const {
    for (auto& t : transitions)
        if (const AnimatorTransition* tr = t.tryGet(); tr && tr->parameter == parameter) return tr;
    return nullptr;
}

// --- parameters ---

const Animator::Param* Animator::find(std::string_view name) const {
    auto it = params_.find(name);
    return it == params_.end() ? nullptr : &it->second;
}

void Animator::setParam(std::string_view name, const Param& p) {
    // Game code sets the same few parameters every frame: no key string once they exist.
    if (auto it = params_.find(name); it != params_.end())
        it->second = p;
    else
        params_.emplace(std::string(name), p);
}

Animator::Param& Animator::bindSlot(Parameter& p) {
    // try_emplace keeps a value already set by name and creates a default one otherwise. The
    // pointer may be stored because std::map nodes do not move when others are added. The owner is
    // recorded so that slotOf binds again when the handle is used with another Animator.
    p.slot_ = &params_.try_emplace(p.name_).first->second;
    p.owner_ = Ref<Animator>(this);
    return *p.slot_;
}

void Animator::setBool(std::string_view name, bool v) {
    setParam(name, {Param::boolean, v, 0});
}

void Animator::setBool(Parameter& p, bool v) {
    slotOf(p) = {Param::boolean, v, 0};
}

bool Animator::getBool(std::string_view name) const {
    const Param* p = find(name);
    // Reads the flag whatever the kind: a pending trigger gives true, while numbers are stored
    // with a false flag.
    return p && p->flag;
}

void Animator::setFloat(std::string_view name, float v) {
    setParam(name, {Param::real, false, std::isnan(v) ? 0.f : v});
}

void Animator::setFloat(Parameter& p, float v) {
    slotOf(p) = {Param::real, false, std::isnan(v) ? 0.f : v};
}

float Animator::getFloat(std::string_view name) const {
    const Param* p = find(name);
    return p ? p->number : 0.f;
}

void Animator::setInteger(std::string_view name, int32_t v) {
    // Integers share the float field with real parameters, which lets one threshold comparison in
    // holds serve both kinds.
    setParam(name, {Param::integer, false, static_cast<float>(v)});
}

int32_t Animator::getInteger(std::string_view name) const {
    const Param* p = find(name);
    // The cast drops the fraction, so a parameter set to 2.7 as a float reads as 2.
    return p ? static_cast<int32_t>(p->number) : 0;
}

void Animator::setTrigger(std::string_view name) {
    setParam(name, {Param::trigger, true, 0});
}

void Animator::resetTrigger(std::string_view name) {
    setParam(name, {Param::trigger, false, 0});
}

Value Animator::parameter(std::string_view name) const {
    if (const Param* p = find(name)) {
        switch (p->kind) {
            case Param::boolean:
            case Param::trigger:
                return Value(p->flag);
            case Param::real:
                return Value(p->number);
            case Param::integer:
                return Value(static_cast<int32_t>(p->number));
        }
    }
    // Without a stored value, the kind is inferred from the condition of the first transition that
    // tests this name.
    const AnimatorController* c = controller.tryGet();
    const AnimatorTransition* t = c ? c->transitionOn(name) : nullptr;
    if (!t) return Value();
    switch (t->condition) {
        case AnimatorCondition::isTrue:
        case AnimatorCondition::isFalse:
        case AnimatorCondition::trigger:
            return Value(false);
        default:
            return Value(0.f);
    }
}

// --- states ---

void Animator::awake() {
    const AnimatorController* c = controller.tryGet();
    // Without a controller initialised_ stays false, so update can try again once one is assigned.
    // After an explicit Play this returns early and leaves the chosen state alone.
    if (initialised_ || !c) return;
    initialised_ = true;
    std::string first = c->defaultState;
    if (first.empty())
        for (auto& s : c->states)
            if (s.alive()) {
                first = s->state;
                break;
            }
    if (!first.empty()) enterState(first, true);
}

void Animator::Play(std::string state) {
    initialised_ = true;  // an explicit state wins over the default one
    enterState(state, false);
}

bool Animator::enterState(const std::string& name, bool snap) {
    const AnimatorController* c = controller.tryGet();
    AnimatorState* st = c ? c->findState(name) : nullptr;
    // A failed lookup returns before anything is changed, so the current state and its tweens run
    // on.
    if (!st) {
        world().reportError(this, "state",
                            c ? fmt::format("no state '{}' in controller {}", name, c->describe())
                              : fmt::format("no controller to play state '{}'", name));
        return false;
    }
    state_ = name;
    stateAsset_ = Ref<AnimatorState>(st);
    time_ = 0;
    done_ = false;
    tweens_.clear();
    for (size_t i = 0; i < st->tracks.size(); ++i) {
        const AnimatorTrack* tr = st->tracks[i].tryGet();
        // A track that is dead or has no target is left out on its own; the remaining tracks of
        // the state still play.
        if (!tr) continue;
        GameObject* target = tr->target.empty() ? &gameObject() : gameObject().find(tr->target);
        if (!target) {
            world().reportError(
                this, fmt::format("state {} tracks[{}]", name, i),
                fmt::format("no child '{}' under {}", tr->target, gameObject().path()));
            continue;
        }
        const Transform& t = target->transform();
        // The start pose is read now, once, so a state entered halfway through another tween
        // continues from wherever the target stands. Both vector and rotation ends are filled in,
        // and applyPose picks the pair that fits the property.
        Tween tw{Ref<GameObject>(target), tr->property, {}, tr->value, t.localRotation(),
                 quatFromEuler(tr->value)};
        tw.fromVec = tr->property == TrackProperty::scale ? t.localScale() : t.localPosition();
        tweens_.push_back(tw);
    }
    // Written as !(duration > 0) so that a NaN duration also snaps. done_ stays false, which
    // leaves it to the next update to finish the state and follow its next.
    if (snap || !(st->duration > 0)) {
        time_ = 1;
        applyPose(1);
    }
    return true;
}

void Animator::applyPose(float t) {
    const AnimatorState* st = stateAsset_.tryGet();
    float k = clamp01(t);
    // Smoothstep: slow at both ends, with 0, 0.5 and 1 unchanged. For k = 0.25 it gives 0.0625 *
    // 2.5 = 0.15625. Only the blend is eased; time_ itself stays linear.
    if (st && st->ease) k = k * k * (3 - 2 * k);
    for (const Tween& tw : tweens_) {
        GameObject* o = tw.target.tryGet();
        if (!o) continue;
        Transform& tr = o->transform();
        switch (tw.property) {
            case TrackProperty::position:
                tr.setLocalPosition(glm::mix(tw.fromVec, tw.toVec, k));
                break;
            case TrackProperty::rotation:
                tr.setLocalRotation(glm::slerp(tw.fromRot, tw.toRot, k));
                break;
            case TrackProperty::scale:
                tr.setLocalScale(glm::mix(tw.fromVec, tw.toVec, k));
                break;
        }
    }
}

bool Animator::holds(const AnimatorTransition& t) const {
    // An unset parameter counts as false and 0, so isFalse holds for it, and so does less with a
    // threshold of 0.5.
    const Param* p = find(t.parameter);
    bool flag = p && p->flag;
    float n = p ? p->number : 0.f;
    switch (t.condition) {
        case AnimatorCondition::isTrue:
            return flag;
        case AnimatorCondition::isFalse:
            return !flag;
        case AnimatorCondition::trigger:
            // The kind is checked too: a bool of the same name set to true does not fire a trigger
            // transition.
            return p && p->kind == Param::trigger && flag;
        case AnimatorCondition::greater:
            return n > t.threshold;
        case AnimatorCondition::less:
            return n < t.threshold;
        case AnimatorCondition::equals:
            return n == t.threshold;
        case AnimatorCondition::notEqual:
            return n != t.threshold;
    }
    return false;
}

void Animator::takeTransition(const AnimatorController& c) {
    for (auto& ref : c.transitions) {
        const AnimatorTransition* t = ref.tryGet();
        // List order is priority. Skipping transitions into the current state matters: a bool that
        // stays true would otherwise enter the state again each frame and keep its time at 0.
        if (!t || (!t->from.empty() && t->from != state_) || t->to == state_ || !holds(*t))
            continue;
        // Used up before the state is entered, so one setTrigger cannot satisfy a second
        // transition.
        if (t->condition == AnimatorCondition::trigger) resetTrigger(t->parameter);
        if (enterState(t->to, false)) return;
    }
}

void Animator::update() {
    // One controller lookup a frame; without one, a state already entered still runs on.
    if (const AnimatorController* c = controller.tryGet()) {
        if (!initialised_) awake();  // the controller was given after creation
        if (!c->transitions.empty()) takeTransition(*c);
    }
    // Fetched after the transitions, so a state entered just now already advances this frame. The
    // done_ test also comes after them, which lets a finished state still be left.
    const AnimatorState* st = stateAsset_.tryGet();
    if (!st || done_) return;
    if (time_ < 1) {
        // Scene data may change under a running state: never let a bad number reach a transform.
        float step =
            st->duration > 0 ? world().time().deltaTime * std::max(0.f, speed) / st->duration : 1.f;
        time_ += std::isfinite(step) ? step : 1.f;
    }
    if (time_ < 1) {
        applyPose(time_);
        return;
    }
    if (st->loop && st->duration > 0) {
        time_ = repeat(time_, 1.f);
        applyPose(time_);
        return;
    }
    time_ = 1;
    applyPose(1);
    // Must come before enterState, which clears done_ for the new state. If next names no state,
    // done_ stays true and the error is reported once, not each frame.
    done_ = true;
    if (!st->next.empty()) enterState(st->next, false);
}

// --- IK ---

Animator::IKSlot& Animator::slot(AvatarIKGoal goal) {
    auto i = static_cast<size_t>(goal);
    // Guards the array against enum values made from arbitrary integers; a negative one becomes a
    // huge size_t and is caught too.
    if (i >= ik_.size()) throw SceneError(fmt::format("IK goal {} out of range", i));
    return ik_[i];
}

const Animator::IKSlot& Animator::slot(AvatarIKGoal goal) const {
    // The cast only shares the range check; slot itself writes nothing.
    return const_cast<Animator*>(this)->slot(goal);
}

void Animator::setIKPosition(AvatarIKGoal goal, Vec3 position) {
    slot(goal).position = position;
}
Vec3 Animator::getIKPosition(AvatarIKGoal goal) const {
    return slot(goal).position;
}
void Animator::setIKPositionWeight(AvatarIKGoal goal, float weight) {
    slot(goal).positionWeight = weight01(weight);
}
float Animator::getIKPositionWeight(AvatarIKGoal goal) const {
    return slot(goal).positionWeight;
}
void Animator::setIKRotation(AvatarIKGoal goal, Quat rotation) {
    slot(goal).rotation = rotation;
}
Quat Animator::getIKRotation(AvatarIKGoal goal) const {
    return slot(goal).rotation;
}
void Animator::setIKRotationWeight(AvatarIKGoal goal, float weight) {
    slot(goal).rotationWeight = weight01(weight);
}
float Animator::getIKRotationWeight(AvatarIKGoal goal) const {
    return slot(goal).rotationWeight;
}

}  // namespace hp
