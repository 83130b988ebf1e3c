/*
 * Detects a bike-transport vehicle standing over a park point, books the delivery and passes play
 * to the next vehicle. The ray cast in update leads to deliver, which freezes the vehicle, raises
 * the shared StaticVariable::count, schedules NextCarSelection by name and ends the level if the
 * count completes it. NextCarSelection then follows the level's hand-over row, where the kind of
 * the next vehicle decides whether lights and the motorbike camera or a car controller are
 * switched.
 */
#include "game/transport/parking_point_collider_bike.hpp"

#include "engine/core/checked.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/media/light.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/raycast.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/image.hpp"
#include "engine/vehicle/car_controller.hpp"
#include "game/flow/transport_ui_controllers.hpp"
#include "game/foundation/current_instance.hpp"
#include "game/foundation/mode_binding.hpp"
#include "game/foundation/static_variable.hpp"
#include "game/foundation/vehicle_parts.hpp"
#include "game/level/game_controler_bike.hpp"
#include "game/transport/transport_tables.hpp"

namespace hp::game {

namespace {

constexpr Mode mode = Mode::bikeTransport;
// Level 0 finishes on a motorbike: its controls go, not the cars'.
constexpr int32_t bikeControlsLevel = 0;

ParkingPointColliderBike& detectorOf(GameObject& vehicle) {
    return required(vehicle.getComponentInChildren<ParkingPointColliderBike>(true),
                    "ParkingPointColliderBike under " + vehicle.path());
}

// The headlight is cosmetic: a vehicle without one must not stop the hand-over.
void switchLight(GameObject& vehicle, bool on) {
    if (Light* light = vehicle.getComponentInChildren<Light>(true))
        light->setEnabled(on);
    else
        log::warn("{}: no light to switch {}", vehicle.path(), on ? "on" : "off");
}

// The motorbike's police lights belong to the motorbike subsystem: reached by name, on the
// root or below it.
Component* policeLightsOf(GameObject& o) {
    // The object itself is tried before its children, depth first, and the first match wins. Null
    // means none was found, which the hand-over logs without stopping.
    if (Component* c = o.getComponent("PoliceLights")) return c;
    for (const auto& child : o.children())
        if (Component* c = policeLightsOf(*child)) return c;
    return nullptr;
}

// The motorbike camera follows the vehicle and takes its parts (its `target` field and
// `cameraswitch` operation, bound by name as a scene binds them).
void followWithBikeCamera(GameObject& holder, GameObject& vehicle) {
    Component& camera =
        required(holder.getComponent("BikeCamera"), "BikeCamera component on BikeCamera");
    const FieldInfo& target = required(
        camera.classInfo() ? camera.classInfo()->field("target") : nullptr, "BikeCamera.target");
    // The target is set first so that cameraswitch runs with the new vehicle in place. An empty
    // text means success; after a failed set the operation is not called, and either error ends in
    // a SceneError.
    std::string error = target.set(camera, Value(ObjectRef{Ref<Object>(&vehicle)}));
    if (error.empty()) error = Registry::call(camera, "cameraswitch", Value());
    if (!error.empty()) throw SceneError(error);
}

}  // namespace

Ref<ParkingPointColliderBike> ParkingPointColliderBike::instance;

void ParkingPointColliderBike::awake() {
    becomeCurrent(instance, *this);
}

void ParkingPointColliderBike::update() {
    RaycastHit hit;
    // Only a park point right below counts: the query skips the exact tests when none is near.
    if (!PhysicsWorld::of(world()).raycastTagged(transform().position(), Vec3(0, -1, 0),
                                                 "ParkPoint", hit, reach))
        return;
    if (Collider* park = hit.other()) deliver(*park);
}

void ParkingPointColliderBike::deliver(Collider& park) {
    UiOf<mode>& ui = currentUi<mode>();
    GameObject& image = *ui.ParkingImage;
    image.setActive(true);
    Image& fill = required(image.getComponent<Image>(), "Image on ParkingImage");
    fill.setFillAmount(fill.fillAmount() + 1);
    GameObject& vehicle = required(gameObject().parent(), "parent of " + gameObject().path());
    // Rows with parentFirstChild switch this same child on again in NextCarSelection.
    vehicle.child(parts::vehicleFirst).setActive(false);
    Rigidbody* body = nullptr;
    // The search starts at the detector's own object and climbs, so the nearest Rigidbody is the
    // one frozen.
    for (GameObject* o = &gameObject(); o && !body; o = o->parent())
        body = o->getComponent<Rigidbody>();
    required(body, "Rigidbody on or above " + gameObject().path()).setIsKinematic(true);
    // The vehicle stays where it is, so the next frame's ray would otherwise find the same
    // collider and count it again.
    park.setEnabled(false);  // each park point counts once

    ++StaticVariable::count;
    // Scheduled ahead of the level check, so a delivery that completes the level schedules the
    // hand-over too.
    invoke("NextCarSelection", handOverSeconds);
    const int32_t level = ui.LevelIndexBike;
    // On level 3 one vehicle is enough, so a count of 1 goes on to the success steps. On level 0 a
    // count of 1 returns here and play continues; the second delivery makes it 2 and completes the
    // level.
    if (!bikeLevelComplete(level, StaticVariable::count)) return;
    world().time().timeScale = 0;
    ui.SuccessPannel();
    SetupOf<mode>& setup = currentSetup<mode>();
    (level == bikeControlsLevel ? setup.BikeController : setup.CarController)->setActive(false);
    PlayerStore& store = world().store();
    const std::string_view key = modeInfo(mode).unlockedKey;
    store.addInt(key, 1, level);
    // Two-vehicle levels complete at exactly 2, so the next level has to start counting from 0.
    StaticVariable::count = 0;
}

// Level 3, for example, has the row 4 to 5 of kind neither: vehicle 5 is selected and gets its end
// position and detector, but no light, camera or controller is touched.
void ParkingPointColliderBike::NextCarSelection() {
    const HandOver* row = handOverOf(bikeHandOvers, currentUi<mode>().LevelIndexBike);
    if (!row) return;
    SetupOf<mode>& setup = currentSetup<mode>();
    GameObject& delivered = *HP_AT(setup.vehicles, row->delivered);
    GameObject& next = *HP_AT(setup.vehicles, row->next);

    HP_AT(setup.endPositions, row->delivered)->setActive(false);
    detectorOf(delivered).setEnabled(false);
    // The kind describes the next vehicle, yet it also decides whether the delivered one's light
    // goes off. policeOff is read only inside this branch, so it has no effect in a row of another
    // kind.
    if (row->kind == NextKind::bike) {
        switchLight(delivered, false);
        if (row->policeOff) {
            if (Component* police = policeLightsOf(delivered))
                police->setEnabled(false);
            else
                log::warn("{}: no PoliceLights to switch off", delivered.path());
        }
    }

    // Here the end position, detector, camera and light are all set before VehicleSelection, while
    // the common path below selects the vehicle first. The early return keeps those steps from
    // running twice.
    if (row->extra == HandOverExtra::firstOrder) {
        HP_AT(setup.endPositions, row->next)->setActive(true);
        detectorOf(next).setEnabled(true);
        followWithBikeCamera(*setup.BikeCamera, next);
        switchLight(next, true);
        imgfalse();
        setup.VehicleSelection(row->next);
        return;
    }
    if (row->extra == HandOverExtra::parentFirstChild)
        required(gameObject().parent(), "parent of " + gameObject().path())
            .child(parts::vehicleFirst)
            .setActive(true);
    if (row->extra == HandOverExtra::hidePartAndImage)
        delivered.child(parts::carDelivered).setActive(false);
    setup.VehicleSelection(row->next);
    HP_AT(setup.endPositions, row->next)->setActive(true);
    detectorOf(next).setEnabled(true);
    if (row->kind == NextKind::bike) {
        switchLight(next, true);
        followWithBikeCamera(*setup.BikeCamera, next);
        imgfalse();
    } else if (row->kind == NextKind::car) {
        required(next.getComponent<hp::CarController>(), "CarController on " + next.path())
            .setEnabled(true);
    }
    // The rows with this extra are of kind car, so the motorbike branch above has not hidden the
    // image that deliver showed.
    if (row->extra == HandOverExtra::hidePartAndImage) imgfalse();
}

void ParkingPointColliderBike::imgfalse() {
    currentUi<mode>().ParkingImage->setActive(false);
}

}  // namespace hp::game

using hp::game::ParkingPointColliderBike;

// The name NextCarSelection must match the text deliver passes to invoke.
HP_REGISTER(ParkingPointColliderBike)
    .op("NextCarSelection", &ParkingPointColliderBike::NextCarSelection)
    .op("imgfalse", &ParkingPointColliderBike::imgfalse)
    .instance(&ParkingPointColliderBike::instance);
