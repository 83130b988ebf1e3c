#include "game/transport/newpick.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/checked.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/media/animator.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/vehicle/car_controller.hpp"
#include "engine/vehicle/car_input.hpp"
#include "game/flow/transport_ui_controllers.hpp"
#include "game/foundation/current_instance.hpp"
#include "game/foundation/mode_binding.hpp"
#include "game/foundation/static_variable.hpp"
#include "game/level/game_control_160.hpp"
#include "game/transport/parking_point_collider.hpp"

namespace hp::game {

namespace {

constexpr Mode mode = Mode::carTransport;

// The cut scene's timetable, in game seconds from its start.
constexpr float waitBeforeGas = 3;      // 0 → 3: the car stands at the foot of the ramp
constexpr float gasSeconds = 4;         // 3 → 7: the throttle drives it up onto the deck
constexpr float cameraBack = 1;         // 7 → 8: the level camera is back
constexpr float frozenSeconds = 1;      // 8 → 9: held where it got to
constexpr float controllerOff = 0.01f;  // 9 → 9.01
constexpr float settleSeconds = 1;      // 9.01 → 10.01: settles under gravity

Animator& truckAnimator(GameObject& truck) {
    return required(truck.getComponent<Animator>(), "Animator on StaticTruck");
}

}  // namespace

Ref<newpick> newpick::ins;

void newpick::start() {
    becomeCurrent(ins, *this);
}

void newpick::onTriggerEnter(Collider& other) {
    GameObject& entered = other.gameObject();
    if (entered.compareTag("coin") || entered.compareTag("health")) {
        (entered.compareTag("coin") ? coinimg : healthimg)->setActive(true);
        entered.setActive(false);
        // waitoff takes no argument, so it hides both indicators whichever was shown.
        invoke("waitoff", indicatorSeconds);
        return;
    }
    if (!entered.compareTag("ParkPoint") || gameObject().compareTag("Hurdles")) return;
    // A car already loaded (its controller off) is not delivered again when the next car's
    // park point comes on around it.
    const auto* car = getComponent<hp::CarController>();
    if (car && !car->enabled()) {
        log::info("{}: already loaded, park point ignored", gameObject().path());
        return;
    }
    arriveAtPark(entered);
}

void newpick::arriveAtPark(GameObject& park) {
    showDrivingControls(false);
    // Releases the throttle in case the player still holds it on arrival.
    setGas(false);
    // Must be set before NextCall, because Exicute reads the car's target pose from it.
    OtherObjContain = Ref<GameObject>(&park);
    park.setActive(false);
    setKinematic(true);
    ParkingPointCollider::instance->NextCall();
}

void newpick::waitoff() {
    coinimg->setActive(false);
    healthimg->setActive(false);
}

void newpick::Exicute() {
    // Undoes the freeze from arriveAtPark, so that the throttle can move the car once it stands on
    // the spot.
    setKinematic(false);
    Transform& car = transform();
    const Transform& spot = OtherObjContain->transform();
    car.setPosition(spot.position());
    car.setRotation(spot.rotation());
    // The level camera stays off until CutScene brings it back after seven seconds.
    currentUi<mode>().cam->setActive(false);
    truckAnimator(*StaticTruck).setEnabled(true);
    startRoutine(CutScene());
}

Routine newpick::CutScene() {
    co_await WaitSeconds{waitBeforeGas};
    setGas(true);
    loading_ = true;
    co_await WaitSeconds{gasSeconds};
    AnimaCam->setActive(false);
    currentUi<mode>().cam->setActive(true);
    truckAnimator(*StaticTruck).setEnabled(false);
    co_await WaitSeconds{cameraBack};
    loading_ = false;
    setGas(false);
    setKinematic(true);
    co_await WaitSeconds{frozenSeconds};
    hp::CarController& car =
        required(getComponent<hp::CarController>(), "CarController on " + gameObject().path());
    car.setEnabled(false);
    car.canControl = false;
    co_await WaitSeconds{controllerOff};
    setKinematic(false);
    co_await WaitSeconds{settleSeconds};
    setKinematic(true);
    showDrivingControls(true);
    const UiOf<mode>& ui = currentUi<mode>();
    if (HP_AT(ui.Container, ui.LevelIndex) == StaticVariable::count)
        ParkingPointCollider::instance->Complete();
    else
        ParkingPointCollider::instance->NextCarSelection();
    stopAllRoutines();
}

void newpick::fixedUpdate() {
    if (loading_) driveToPlace();
}

// The throttle held blindly ran a car into the one loaded before it and up onto it. The car
// keeps to a pace from which it can stop in the room it has, and is held once it has none.
void newpick::driveToPlace() {
    Rigidbody& body = required(getComponent<Rigidbody>(), "Rigidbody on " + gameObject().path());
    if (body.isKinematic()) return;
    const float speed = glm::dot(body.velocity(), transform().forward());
    const float room = clearanceAhead(20) - stopGap;
    if (room <= 0) {
        setGas(false);
        body.setIsKinematic(true);
        return;
    }
    const float allowed = std::min(loadingSpeed, std::sqrt(2 * loadingBraking * room));
    setGas(speed < allowed);
    if (speed > allowed + 0.5f)
        if (auto* car = getComponent<hp::CarController>()) car->pushTouch({.brake = true});
}

float newpick::clearanceAhead(float range) const {
    // From the middle of the car's box, whose own faces a ray from inside does not hit.
    const BoxCollider* box = getComponent<BoxCollider>();
    if (!box) return range;
    const Transform& t = transform();
    const float half = box->size().z * t.lossyScale().z / 2;
    RaycastHit hit;
    if (!PhysicsWorld::of(world()).raycast(t.transformPoint(box->center()), t.forward(), hit,
                                           half + range, kDefaultRaycastLayers,
                                           QueryTriggers::ignore))
        return range;
    // The ramp and the deck rise under the car; a body ahead (a car) always blocks its way.
    if (!hit.rigidbody() && glm::dot(hit.normal, t.up()) > 0.5f) return range;
    return hit.distance - half;
}

void newpick::setGas(bool pressed) {
    required(GasButton->getComponent<ThrottleButton>(), "ThrottleButton on GasButton").pressed =
        pressed;
}

void newpick::setKinematic(bool kinematic) {
    required(getComponent<Rigidbody>(), "Rigidbody on " + gameObject().path())
        .setIsKinematic(kinematic);
}

void newpick::showDrivingControls(bool shown) {
    // Only the Canvas is switched; the object stays active, unlike in Complete, which deactivates
    // it.
    GameObject& controls = *currentSetup<mode>().CarController;
    required(controls.getComponent<Canvas>(), "Canvas on CarController").setEnabled(shown);
}

}  // namespace hp::game

using hp::game::newpick;

HP_REGISTER(newpick)
    .field("healthimg", &newpick::healthimg)
    .field("coinimg", &newpick::coinimg)
    .field("StaticTruck", &newpick::StaticTruck)
    .field("AnimaCam", &newpick::AnimaCam)
    .field("GasButton", &newpick::GasButton)
    .field("OtherObjContain", &newpick::OtherObjContain)
    .op("waitoff", &newpick::waitoff)
    .op("Exicute", &newpick::Exicute)
    .instance(&newpick::ins);
