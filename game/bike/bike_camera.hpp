#pragma once
// The motorbike's camera: a follow view behind the bike (smooth heading, pulled in where
// something blocks the line of sight), fixed viewpoints stepped by the C key, the speed, gear,
// rev and boost dials, and the hooks the on-screen buttons call to ride the bike.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/platform/input.hpp"

namespace hp {
class Camera;
class Image;
class Rigidbody;
class Text;
}  // namespace hp

namespace hp::game {

class BikeHandler;

struct BikeUIClass {
    Ref<Image> tachometerNeedle, barShiftGUI;
    Ref<Text> speedText, GearText;
};

class BikeCamera final : public Component {
  public:
    Ref<GameObject> target;
    Ref<GameObject> BikerMan;
    float smooth = 0.3f;
    float distance = 5;
    float height = 1;
    float Angle = 20;
    std::vector<Ref<GameObject>> cameraSwitchView;
    BikeUIClass BikeUI;
    int32_t lineOfSightMask = 0;
    float yVelocity = 0;
    int32_t Switch = 0;
    int32_t gearst = 0;
    float thisAngle = -150;
    float restTime = 0;
    Ref<Rigidbody> myRigidbody;
    Ref<BikeHandler> bikeScript;
    int32_t PLValue = 0;

    void BikeAccelForward(float amount);
    void BikeAccelBack(float amount);
    void BikeSteer(float amount);
    void BikeHandBrake(bool held);
    void BikeShift(bool held);
    void CameraSwitch();
    void RestBike();
    void PoliceLightSwitch();
    void cameraswitch();
    void ShowBikeUI();
    float AdjustLineOfSight(Vec3 pivot, Vec3 direction);

    void start() override;
    void update() override;

  private:
    BikeHandler* bike();
    Ref<Camera> camera_;                             // our own, found once (again only when gone)
    Input::Key restKey_{"g"}, policeLightKey_{"e"};  // read every frame
};

}  // namespace hp::game
