/*
 * Sets up cars, a vehicle manager and a follow camera for tests on top of PhysicsScene. Each
 * helper makes a new object in the one shared world, and Car pairs the rig with its controller by
 * pointer, so a Car can be copied but is of use only while its object lives.
 */
#pragma once
// Cars on a flat world for the vehicle tests.
#include <cmath>

#include "engine/platform/input.hpp"
#include "engine/vehicle/car_controller.hpp"
#include "engine/vehicle/driving_settings.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/vehicle_manager.hpp"
#include "physics_test_scene.hpp"

namespace hp::test {

struct VehicleScene : PhysicsScene {
    struct Car {
        Rig rig;
        CarController* controller;
        GameObject& object() const { return *rig.root; }
        Vec3 position() const { return rig.root->transform().position(); }
        // Heading 0 faces +z and 90 faces +x: a forward of (1, 0, 0) gives atan2(1, 0), which is
        // 90 degrees.
        float heading() const {
            Vec3 f = rig.root->transform().forward();
            return glm::degrees(std::atan2(f.x, f.z));
        }
        float kmh() const { return controller->speed(); }
    };
    Car makeCar(const std::string& name, Vec3 pos = Vec3(0, 0.2f, 0), float heading = 0) {
        Rig r = car(name, pos);
        r.root->transform().setLocalRotation(quatFromEuler(Vec3(0, heading, 0)));
        return {r, &r.root->addComponent<CarController>()};
    }
    VehicleManager& manager() {
        GameObject& o = object("Vehicles");
        return o.addComponent<VehicleManager>();
    }
    FollowCamera& camera() {
        GameObject& o = object("Camera", Vec3(0, 5, -10));
        return o.addComponent<FollowCamera>();
    }
    void setPreset(DrivingPreset p) { DrivingSettings::ensure(world).preset = p; }
    void axis(const char* name, float v) { world.input().setAxis(name, v); }
};

}  // namespace hp::test
