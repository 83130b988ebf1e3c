#pragma once
// The parking progress drawn on the ground: a ring of segments laid round the goal the vehicle
// stands in, lit one after another as the goal-progress image fills. The image itself stays
// the goal triggers' gauge (they show it, fill it and hide it); the ring only reads it, so the
// HUD needs no picture over the car.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

namespace hp {
class Image;
}

namespace hp::game {

class BayRing final : public Component {
  public:
    Ref<Image> Fill;                        // the goal-progress image
    std::vector<Ref<GameObject>> Goals;     // every level's goal volume (with a BoxCollider)
    std::vector<Ref<GameObject>> Segments;  // in fill order, clockwise from straight ahead
    float Outset = 0.25f;                   // how far outside the goal's footprint it runs

    void lateUpdate() override;

    // The goal the ring lies round now: the first active one, or null.
    GameObject* currentGoal() const;

    struct Step {
        Vec2 at;     // x right of the goal, y ahead of it
        Vec2 along;  // unit direction the outline runs, clockwise seen from above
        float length;
    };
    // `count` equal steps round a rounded rectangle of half extents `half`, the first just
    // clockwise of straight ahead.
    static std::vector<Step> outline(Vec2 half, size_t count);

  private:
    // Height of the ground under `at`, past anything that moves (the parked vehicle itself).
    float groundBelow(const Vec3& at, float fallback, Vec3& normal);
};

}  // namespace hp::game
