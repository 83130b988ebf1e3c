#pragma once
// Animator: parameters set by game code, and small state machines whose states tween child
// transforms (doors, gates, barriers, planks). States and transitions are scene assets, so one
// controller serves every barrier of a level; track targets are paths relative to the object
// carrying the Animator ("" is that object itself).
//
//   "assets": {
//     "armUp": {"type": "AnimatorTrack", "target": "Arm", "property": "rotation",
//               "value": [0, 0, 85]},
//     "armDown": {"type": "AnimatorTrack", "target": "Arm", "property": "rotation",
//                 "value": [0, 0, 0]},
//     "open": {"type": "AnimatorState", "state": "open", "duration": 1.2, "tracks": ["$armUp"]},
//     "closed": {"type": "AnimatorState", "state": "closed", "duration": 1.2,
//                "tracks": ["$armDown"]},
//     "toOpen": {"type": "AnimatorTransition", "to": "open", "parameter": "slide",
//                "condition": "true"},
//     "toShut": {"type": "AnimatorTransition", "to": "closed", "parameter": "slide",
//                "condition": "false"},
//     "barrier": {"type": "AnimatorController", "defaultState": "closed",
//                 "states": ["$closed", "$open"], "transitions": ["$toOpen", "$toShut"]}}
//   ... {"type": "Animator", "controller": "$barrier"}
//
// On creation the Animator enters the default state (first state when empty) at once, snapping
// its tracks to their values. Entering any other state tweens each track from where its target
// is now to the track's value over `duration` seconds of scaled game time (times `speed`).
// Then a looping state starts over from the same entry pose; otherwise it holds, or goes on to
// `next`. Each frame the first transition whose `from` matches (empty: any state), whose `to`
// is not the current state and whose condition holds is taken; a trigger it tests is used up.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/scene.hpp"
#include "engine/reflect/value.hpp"

namespace hp {

class GameObject;

enum class TrackProperty { position, rotation, scale };
// Bool tests (true, false), a trigger, or a number against `threshold`.
enum class AnimatorCondition { isTrue, isFalse, trigger, greater, less, equals, notEqual };
enum class AvatarIKGoal { leftHand, rightHand, leftFoot, rightFoot };

// One local property of one target: position, Euler rotation in degrees, or scale.
class AnimatorTrack : public Asset {
  public:
    std::string target;
    TrackProperty property = TrackProperty::position;
    Vec3 value{0, 0, 0};
};

class AnimatorState : public Asset {
  public:
    std::string state;  // the name transitions and Play use
    float duration = 1;
    bool loop = false;
    bool ease = false;  // smoothstep instead of linear
    std::string next;   // entered when a non-looping state finishes; empty: stay
    std::vector<Ref<AnimatorTrack>> tracks;
};

class AnimatorTransition : public Asset {
  public:
    std::string from;  // empty: from any state
    std::string to;
    std::string parameter;
    AnimatorCondition condition = AnimatorCondition::isTrue;
    float threshold = 0;
};

class AnimatorController : public Asset {
  public:
    std::vector<Ref<AnimatorState>> states;
    std::vector<Ref<AnimatorTransition>> transitions;
    std::string defaultState;

    AnimatorState* findState(std::string_view name) const;
    // The first transition testing this parameter, or null.
    const AnimatorTransition* transitionOn(std::string_view parameter) const;
};

class Animator final : public Component {
    struct Param {
        enum Kind { boolean, real, integer, trigger } kind = boolean;
        bool flag = false;
        float number = 0;
    };

  public:
    // A parameter game code sets every frame, by name once per Animator: later sets on the same
    // Animator go straight to its slot, which stays put (parameters are never removed).
    class Parameter {
      public:
        explicit Parameter(std::string name) : name_(std::move(name)) {}
        const std::string& name() const { return name_; }

      private:
        friend class Animator;
        std::string name_;
        Ref<Animator> owner_;  // whose slot `slot_` is
        Param* slot_ = nullptr;
    };

    Ref<AnimatorController> controller;
    float speed = 1;

    void setBool(std::string_view name, bool v);
    void setBool(Parameter& p, bool v);
    bool getBool(std::string_view name) const;
    void setFloat(std::string_view name, float v);
    void setFloat(Parameter& p, float v);
    float getFloat(std::string_view name) const;
    void setInteger(std::string_view name, int32_t v);
    int32_t getInteger(std::string_view name) const;
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    // A parameter as the scenario runner sees it: bool (triggers too), float or int. Parameters
    // never set but tested by a transition read as false or 0; anything else is none.
    Value parameter(std::string_view name) const;

    // Enters a state now, tweening from the current pose. An unknown name is reported.
    void Play(std::string state);
    void SetTrigger(std::string name) { setTrigger(name); }
    void ResetTrigger(std::string name) { resetTrigger(name); }
    const std::string& currentState() const { return state_; }
    // 0..1 through the current state's tween (1 once a non-looping state has finished).
    float normalizedTime() const { return time_; }

    // IK goal slots, stored for the animation front end.
    void setIKPosition(AvatarIKGoal goal, Vec3 position);
    Vec3 getIKPosition(AvatarIKGoal goal) const;
    void setIKPositionWeight(AvatarIKGoal goal, float weight);  // clamped 0..1
    float getIKPositionWeight(AvatarIKGoal goal) const;
    void setIKRotation(AvatarIKGoal goal, Quat rotation);
    Quat getIKRotation(AvatarIKGoal goal) const;
    void setIKRotationWeight(AvatarIKGoal goal, float weight);  // clamped 0..1
    float getIKRotationWeight(AvatarIKGoal goal) const;

    void awake() override;
    void update() override;

  private:
    struct Tween {
        Ref<GameObject> target;
        TrackProperty property;
        Vec3 fromVec, toVec;
        Quat fromRot, toRot;
    };
    struct IKSlot {
        Vec3 position{0, 0, 0};
        float positionWeight = 0;
        Quat rotation = identityQuat();
        float rotationWeight = 0;
    };

    const Param* find(std::string_view name) const;
    void setParam(std::string_view name, const Param& p);
    // Inline: the handle's slot is the every-frame path; binding it is the rare one.
    Param& slotOf(Parameter& p) {
        return p.slot_ && p.owner_ == Ref<Animator>(this) ? *p.slot_ : bindSlot(p);
    }
    [[gnu::noinline]] Param& bindSlot(Parameter& p);
    bool holds(const AnimatorTransition& t) const;
    bool enterState(const std::string& name, bool snap);
    void applyPose(float t);
    void takeTransition(const AnimatorController& c);
    IKSlot& slot(AvatarIKGoal goal);
    const IKSlot& slot(AvatarIKGoal goal) const;

    std::map<std::string, Param, std::less<>> params_;
    bool initialised_ = false;
    std::string state_;
    Ref<AnimatorState> stateAsset_;
    std::vector<Tween> tweens_;
    float time_ = 0;
    bool done_ = false;  // a non-looping state has reached its end (and moved on to `next`)
    std::array<IKSlot, 4> ik_{};
};

}  // namespace hp

HP_ENUM(hp::TrackProperty, "position", "rotation", "scale");
HP_ENUM(hp::AnimatorCondition, "true", "false", "trigger", "greater", "less", "equals", "notEqual");
HP_ENUM(hp::AvatarIKGoal, "leftHand", "rightHand", "leftFoot", "rightFoot");
