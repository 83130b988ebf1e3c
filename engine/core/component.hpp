#pragma once
// Behaviour attached to a game object. The world calls its steps; see World for the order.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/object.hpp"

namespace hp {

class Collider;
class GameObject;
class Routine;
class Transform;
class World;
struct Collision;

// Which steps a class overrides; the world keeps per-step lists so idle components cost nothing.
enum StepMask : uint8_t {
    kStepUpdate = 1,
    kStepFixedUpdate = 2,
    kStepLateUpdate = 4,
    kStepGui = 8,
};

class Component : public Object {
  public:
    Component() = default;
    ~Component() override;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    World& world() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const;
    bool started() const { return started_; }

    // Creation step: once, when the object is first active in the hierarchy.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    // Start step: once, before the first frame step, after every creation step of its scene.
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onGUI() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onCollisionEnter(Collision&) {}

    // Runs the registered operation `op` after `seconds` of game time.
    void invoke(std::string_view op, float seconds);
    void cancelInvoke(std::string_view op = {});
    bool isInvoking(std::string_view op = {}) const;
    // Runs a routine owned by this component until its first wait.
    void startRoutine(Routine routine);
    void stopAllRoutines();

    template <class T>
    T* getComponent() const;

    std::string describe() const override;
    uint8_t stepMask() const { return steps_; }
    void setStepMask(uint8_t m) { steps_ = m; }

  private:
    friend class World;
    friend class GameObject;

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool running_ = false;  // onEnable called and not yet onDisable
    bool startQueued_ = false;
    uint8_t steps_ = kStepUpdate | kStepFixedUpdate | kStepLateUpdate | kStepGui;
    int listSlot_[4] = {-1, -1, -1, -1};
};

// Step mask of T found at compile time: a step counts when T or a base below Component declares it.
template <class T>
constexpr uint8_t stepMaskOf() {
    uint8_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) m |= kStepUpdate;
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>)
        m |= kStepFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>)
        m |= kStepLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::onGUI), void (Component::*)()>) m |= kStepGui;
    return m;
}

}  // namespace hp

#include "engine/core/gameobject.hpp"

namespace hp {
// Inline: asked of many components every frame.
inline bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy();
}
inline Transform& Component::transform() const {
    return owner_->transform();
}
inline World& Component::world() const {
    return owner_->world();
}

template <class T>
T* Component::getComponent() const {
    return owner_->getComponent<T>();
}
}  // namespace hp
