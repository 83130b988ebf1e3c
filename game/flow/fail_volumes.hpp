#pragma once
// Places that fail a level at once when the player's vehicle reaches them: off-road forbidden
// volumes (trigger) and car-transport water (solid). MyTriggerScript is a trigger that does
// nothing, kept because scenes carry it.
#include "engine/core/component.hpp"

namespace hp::game {

class fail_offroads final : public Component {
  public:
    void onTriggerEnter(Collider& other) override;
};

class Fail_In_Water final : public Component {
  public:
    void onCollisionEnter(Collision& c) override;
};

class MyTriggerScript final : public Component {
  public:
    void onTriggerEnter(Collider&) override {}
    void onTriggerExit(Collider&) override {}
};

}  // namespace hp::game
