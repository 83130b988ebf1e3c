#pragma once
// FollowCamera: a chase camera behind its target (usually the player's car). It eases towards
// a point `distance` behind and `height` above the target along the target's heading, looks
// at the target, and is pulled in front of walls that would come between them.
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/physics/physics_world.hpp"

namespace hp {

class CarController;

class FollowCamera final : public Component {
  public:
    static Ref<FollowCamera> instance;

    Ref<GameObject> target;
    float distance = 6.5f;
    float height = 2.2f;
    float lookHeight = 1.f;         // looks at this far above the target's origin
    float positionSmoothing = 6.f;  // 1/s: how fast the camera closes on its place
    float headingSmoothing = 4.f;   // 1/s: how fast it swings round behind the target
    float wallMargin = 0.3f;        // stays this far in front of what it hits
    float minDistance = 1.f;
    int32_t obstacleMask = kDefaultRaycastLayers;

    // The views the camera key ("c") and the camera button step through: 0 the chase view set
    // by the fields above, then a high view and a low close one, scaled from it.
    static constexpr int kViews = 3;
    int32_t view = 0;
    void NextView();

    // Follows `car` from now on, placed behind it at once.
    void SetTarget(GameObject& car);
    void setTargetRef(Ref<GameObject> car);
    // The car controller on the target, if it has one.
    CarController* targetCar() const;

    void awake() override;
    void onEnable() override;
    void lateUpdate() override;

  private:
    void place(float dt, bool snap);
    struct Offsets {
        float distance, height, lookHeight;
    };
    Offsets offsets() const;
    float heading_ = 0;
    bool snap_ = true;
};

}  // namespace hp
