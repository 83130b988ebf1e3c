/*
 * Turns the bike's state into a camera pose, a field of view and a set of dials once a frame, and
 * carries button presses the other way, into the handler's input fields. cameraswitch copies the
 * handler, the rider and the viewpoints from the target, so it has to run again after the target
 * changes; start does it once. In update the keys, the cooldown and the dials come first, then one
 * of three poses is chosen: turned to the rider after a crash, a fixed viewpoint, or the chase.
 */
#include "game/bike/bike_camera.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/checked.hpp"
#include "engine/core/world.hpp"
#include "engine/media/camera.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/input.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"
#include "game/bike/bike_effects.hpp"
#include "game/bike/bike_handler.hpp"

namespace hp::game {

namespace {
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr float kRestForce = 500000;
// Seconds until RestBike works again, as restTime falls by the frame's delta time.
constexpr float kRestCooldown = 2;
}  // namespace

// Looks on the live target first and falls back on the handler in bikeScript when the target is
// gone. The result may be null, so each caller tests it.
BikeHandler* BikeCamera::bike() {
    GameObject* t = target.tryGet();
    return t ? t->getComponent(bikeScript) : bikeScript.tryGet();
}

void BikeCamera::BikeAccelForward(float amount) {
    if (BikeHandler* b = bike()) b->accelFwd = amount;
}
void BikeCamera::BikeAccelBack(float amount) {
    if (BikeHandler* b = bike()) b->accelBack = amount;
}
void BikeCamera::BikeSteer(float amount) {
    if (BikeHandler* b = bike()) b->steerAmount = amount;
}
void BikeCamera::BikeHandBrake(bool held) {
    if (BikeHandler* b = bike()) b->brake = b->touchBrake = held;
}
void BikeCamera::BikeShift(bool held) {
    if (BikeHandler* b = bike()) b->shift = b->touchShift = held;
}

// Without a target nothing changes. A target with no handler still replaces bikeScript and
// myRigidbody, but the viewpoints and the rider keep their former values.
void BikeCamera::cameraswitch() {
    GameObject* t = target.tryGet();
    if (!t) return;
    BikeHandler* b = t->getComponent<BikeHandler>();
    bikeScript = Ref<BikeHandler>(b);
    myRigidbody = Ref<Rigidbody>(t->getComponent<Rigidbody>());
    if (!b) return;
    cameraSwitchView = b->bikeSetting.cameraSwitchView;
    BikerMan = b->bikeSetting.bikerMan;
}

void BikeCamera::start() {
    cameraswitch();
}

// 0 is the chase view and 1 to size are the fixed viewpoints: with three of them the steps run 0,
// 1, 2, 3, 0. With none, 1 is already past the end and falls back to 0.
void BikeCamera::CameraSwitch() {
    ++Switch;
    if (Switch > static_cast<int32_t>(cameraSwitchView.size())) Switch = 0;
}

void BikeCamera::PoliceLightSwitch() {
    GameObject* t = target.tryGet();
    PoliceLights* lights = t ? t->getComponent<PoliceLights>() : nullptr;
    if (!lights) return;
    // The lights follow PLValue instead of being inverted themselves: 0 becomes 1 and turns them
    // on, anything else becomes 0 and turns them off.
    PLValue = PLValue == 0 ? 1 : 0;
    lights->activeLight = PLValue == 1;
}

void BikeCamera::RestBike() {
    // The exact test against 0 works because moveTowards stops on 0 and doesn't pass it.
    if (restTime != 0) return;
    Rigidbody* rb = myRigidbody.tryGet();
    if (!rb) return;
    rb->AddForce(Vec3(0, 1, 0) * kRestForce);
    // Keeps only a heading, so pitch and roll are dropped and the bike comes down on its wheels.
    // The heading is read from the camera's own transform.
    rb->MoveRotation(quatFromEuler(Vec3(0, transform().eulerAngles().y, 0)));
    restTime = kRestCooldown;
}

// Gives the distance behind the pivot at which the camera can sit: the full distance, or less when
// the ray meets something on the masked layers. A mask of 0 turns the test off, and triggers don't
// count as obstacles.
float BikeCamera::AdjustLineOfSight(Vec3 pivot, Vec3 direction) {
    if (lineOfSightMask == 0) return distance;
    RaycastHit hit;
    if (PhysicsWorld::of(world()).raycast(pivot, direction, hit, distance, lineOfSightMask,
                                          QueryTriggers::ignore))
        return hit.distance;
    return distance;
}

void BikeCamera::ShowBikeUI() {
    BikeHandler* b = bikeScript.tryGet();
    if (!b) return;
    // gearst and thisAngle are set before the picture test, so they stay current when nothing is
    // drawn.
    gearst = b->currentGear;
    // 0 rpm gives -175 degrees, 3500 gives 0, and from 5300 on the needle stays at 90.
    thisAngle = std::clamp(b->motorRPM / 20 - 175, -180.f, 90.f);
    // Texts, needle and bar are only looked at.
    if (!world().drawsPicture()) return;
    if (Text* t = BikeUI.speedText.tryGet())
        t->text = std::to_string(static_cast<int>(std::floor(b->speed)));
    if (Text* g = BikeUI.GearText.tryGet()) {
        // The white N remains where no branch below applies: an automatic bike at speed 1 or less,
        // or a manual one in neutral.
        Color c = kWhite;
        std::string text = "N";
        if (b->bikeSetting.automaticGear) {
            if (gearst >= 1 && b->speed > 1) {
                c = kGreen;
                text = std::to_string(gearst);
            } else if (gearst == 0 && b->speed > 1) {
                c = kRed;
                text = "R";
            }
        } else if (!b->NeutralGear) {
            c = gearst > 0 ? kGreen : kRed;
            text = gearst > 0 ? std::to_string(gearst) : "R";
        }
        g->color = c;
        g->text = text;
    }
    if (Image* needle = BikeUI.tachometerNeedle.tryGet())
        needle->transform().setLocalRotation(quatFromEuler(Vec3(0, 0, -thisAngle)));
    // A powerShift of 100 shows the full bar, 50 half of it.
    if (Image* bar = BikeUI.barShiftGUI.tryGet())
        bar->transform().setLocalScale(Vec3(b->powerShift / 100, 1, 1));
}

void BikeCamera::update() {
    GameObject* t = target.tryGet();
    if (!t) return;
    BikeHandler* b = bike();
    // Called for its effect on myRigidbody, which RestBike reads, so it stands before the key
    // tests.
    t->getComponent(myRigidbody);
    const float dt = world().time().deltaTime;
    const Input& in = world().input();
    if (in.getKeyDown(restKey_)) RestBike();
    if (in.getKeyDown(policeLightKey_)) PoliceLightSwitch();
    restTime = moveTowards(restTime, 0, dt);
    ShowBikeUI();
    const float speed = b ? b->speed : 0.f;
    // 60 degrees at rest, 75 at speed 150, and 90 from speed 300 on.
    if (Camera* cam = gameObject().getComponent(camera_))
        cam->fieldOfView = std::clamp(speed / 10 + 60, 60.f, 90.f);
    if (in.getKeyDown(in.boundKey("camera", "c"))) CameraSwitch();

    Transform& me = transform();
    // After a crash the camera stays where it is and only turns to the rider.
    if (b && b->crash) {
        if (GameObject* rider = BikerMan.tryGet()) me.lookAt(rider->transform().position());
        return;
    }
    if (Switch > 0) {
        // Switch counts from 1 here, so viewpoint 1 is entry 0. If that object is gone the camera
        // holds its pose, and the chase is still skipped.
        if (GameObject* view = HP_AT(cameraSwitchView, Switch - 1).tryGet()) {
            // The position is taken at once, while the rotation closes a part of the gap each
            // frame: a tenth at 0.02 s. The clamp stops a long frame from overshooting.
            me.setPosition(view->transform().position());
            me.setRotation(glm::normalize(
                glm::slerp(me.rotation(), view->transform().rotation(), clamp01(5 * dt))));
        }
        return;
    }
    // The chase (and its line-of-sight ray) only feeds the picture.
    if (!world().drawsPicture()) return;
    const float current = me.eulerAngles().y;
    // Expresses the target's heading as the nearest angle to the current one: from 350 towards 10
    // it is 370, a turn of 20 degrees and not 340 the other way.
    const float wanted = current + deltaAngle(current, t->transform().eulerAngles().y);
    const float heading = smoothDamp(current, wanted, yVelocity, smooth, dt);
    me.setRotation(quatFromEuler(Vec3(Angle, heading, 0)));
    // Needs the rotation set just above, as both the ray and the final position run along this
    // direction.
    const Vec3 back = me.rotation() * Vec3(0, 0, -1);
    const Vec3 pivot = t->transform().position() + Vec3(0, height, 0);
    me.setPosition(pivot + back * AdjustLineOfSight(pivot, back));
}

}  // namespace hp::game

using hp::game::BikeCamera;

// BikeUI is a nested record, so its members are reached through a getter and a setter; decltype
// gives the setter the member's own type.
#define HP_BIKE_UI(NAME, MEMBER)                                   \
    .property(                                                     \
        NAME, [](const BikeCamera& c) { return c.BikeUI.MEMBER; }, \
        [](BikeCamera& c, decltype(hp::game::BikeUIClass::MEMBER) v) { c.BikeUI.MEMBER = v; })

HP_REGISTER(BikeCamera)
    .field("target", &BikeCamera::target)
    .field("BikerMan", &BikeCamera::BikerMan)
    .field("smooth", &BikeCamera::smooth)
    .field("distance", &BikeCamera::distance)
    .field("height", &BikeCamera::height)
    .field("Angle", &BikeCamera::Angle)
    .field("cameraSwitchView", &BikeCamera::cameraSwitchView)
        HP_BIKE_UI("BikeUI.tachometerNeedle", tachometerNeedle)
            HP_BIKE_UI("BikeUI.barShiftGUI", barShiftGUI) HP_BIKE_UI("BikeUI.speedText", speedText)
                HP_BIKE_UI("BikeUI.GearText", GearText)
    .field("lineOfSightMask", &BikeCamera::lineOfSightMask)
    .field("yVelocity", &BikeCamera::yVelocity)
    .field("Switch", &BikeCamera::Switch)
    .field("gearst", &BikeCamera::gearst)
    .field("thisAngle", &BikeCamera::thisAngle)
    .field("restTime", &BikeCamera::restTime)
    .field("myRigidbody", &BikeCamera::myRigidbody)
    .field("bikeScript", &BikeCamera::bikeScript)
    .field("PLValue", &BikeCamera::PLValue)
    .op("BikeAccelForward", &BikeCamera::BikeAccelForward)
    .op("BikeAccelBack", &BikeCamera::BikeAccelBack)
    .op("BikeSteer", &BikeCamera::BikeSteer)
    .op("BikeHandBrake", &BikeCamera::BikeHandBrake)
    .op("BikeShift", &BikeCamera::BikeShift)
    .op("CameraSwitch", &BikeCamera::CameraSwitch)
    .op("RestBike", &BikeCamera::RestBike)
    .op("PoliceLightSwitch", &BikeCamera::PoliceLightSwitch)
    .op("cameraswitch", &BikeCamera::cameraswitch)
    .op("ShowBikeUI", &BikeCamera::ShowBikeUI);
