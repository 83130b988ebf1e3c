/*
 * Decides at the end of each frame which announced car becomes the player's and hands it to the
 * follow camera. Cars queue in VehicleSystem; endOfFrame picks one, then compares the manager's
 * activePlayerVehicle with lastSeen_ to tell whether it was reassigned since the last check.
 */
#include "engine/vehicle/vehicle_manager.hpp"

#include "engine/reflect/registry.hpp"
#include "engine/vehicle/car_controller.hpp"
#include "engine/vehicle/driving_settings.hpp"
#include "engine/vehicle/follow_camera.hpp"

namespace hp {

Ref<VehicleManager> VehicleManager::instance;

void VehicleManager::awake() {
    instance = Ref<VehicleManager>(this);
    // The baseline for endOfFrame: only a later change counts as set this frame.
    lastSeen_ = activePlayerVehicle;
    DrivingSettings::ensure(world());
}

CarController* VehicleManager::player() const {
    return activePlayerVehicle.tryGet();
}

void VehicleManager::RegisterPlayerVehicle(CarController& car) {
    activePlayerVehicle = Ref<CarController>(car);
    lastSeen_ = activePlayerVehicle;
    if (FollowCamera* cam = FollowCamera::instance.tryGet()) cam->SetTarget(car.gameObject());
}

void VehicleSystem::announce(CarController& car) {
    announced_.emplace_back(car);
}

void VehicleSystem::endOfFrame() {
    if (announced_.empty()) {
        if (VehicleManager* m = VehicleManager::instance.tryGet())
            m->lastSeen_ = m->activePlayerVehicle;
        return;
    }
    CarController* car = nullptr;
    // Newest first, skipping cars destroyed or disabled since: with A then B announced and B now
    // disabled, A is taken.
    for (auto it = announced_.rbegin(); it != announced_.rend() && !car; ++it) {
        CarController* c = it->tryGet();
        if (c && c->isActiveAndEnabled()) car = c;
    }
    announced_.clear();
    VehicleManager* m = VehicleManager::instance.tryGet();
    if (!car) {
        if (m) m->lastSeen_ = m->activePlayerVehicle;
        return;
    }
    if (!m) {
        // No manager: nothing to register with, but the camera still takes the car.
        if (FollowCamera* cam = FollowCamera::instance.tryGet()) cam->SetTarget(car->gameObject());
        return;
    }
    // If the player was A at the last check and is now B, an announced C is ignored, while an
    // announced B is still registered so that the camera takes it.
    const bool setThisFrame = !(m->activePlayerVehicle == m->lastSeen_);
    if (m->registerAsPlayer && (!setThisFrame || m->activePlayerVehicle.tryGet() == car))
        m->RegisterPlayerVehicle(*car);
    m->lastSeen_ = m->activePlayerVehicle;
}

}  // namespace hp

using hp::VehicleManager;

HP_REGISTER(VehicleManager)
    .field("activePlayerVehicle", &VehicleManager::activePlayerVehicle)
    .field("registerAsPlayer", &VehicleManager::registerAsPlayer)
    .instance(&VehicleManager::instance);
