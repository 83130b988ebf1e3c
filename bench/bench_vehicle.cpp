// Car figures: one car's physics step against Bullet's own ray-cast vehicle with the same mass
// and wheels, and a hundred cars on one flat world.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "engine/platform/input.hpp"
#include "engine/vehicle/car_controller.hpp"

namespace {

using namespace hp;

constexpr float kStep = 0.02f;
constexpr float kMass = 1200, kRadius = 0.35f, kTravel = 0.3f, kSpring = 35000, kDamper = 4500;
// Front pair first, then rear. The Bullet set-up relies on this order: it steers wheels 0 and 1,
// drives 2 and 3, and passes i < 2 as the front-wheel flag.
const Vec3 kWheelAt[4] = {
    {-0.8f, 0.7f, 1.3f}, {0.8f, 0.7f, 1.3f}, {-0.8f, 0.7f, -1.3f}, {0.8f, 0.7f, -1.3f}};

void addGround(World& w, float size) {
    GameObject& g = w.createObject("Ground");
    // With the box 1 high, a centre at -0.5 puts its top at y = 0, level with the Bullet ground
    // below.
    g.transform().setLocalPosition(Vec3(0, -0.5f, 0));
    g.addComponent<BoxCollider>().setSize(Vec3(size, 1, size));
}

void addCar(World& w, Vec3 at) {
    GameObject& car = w.createObject("Car");
    car.transform().setLocalPosition(at);
    auto& hull = car.addComponent<BoxCollider>();
    hull.setSize(Vec3(1.8f, 0.6f, 4));
    hull.setCenter(Vec3(0, 0.95f, 0));
    auto& rb = car.addComponent<Rigidbody>();
    rb.setMass(kMass);
    // The hull centre at 0.95 and the wheel mounts at 0.7 are heights above the car's origin.
    // Relative to this 0.75 they are +0.2 and -0.05, the offsets given to the Bullet chassis.
    rb.setCenterOfMass(Vec3(0, 0.75f, 0));
    for (const Vec3& p : kWheelAt) {
        GameObject& wo = w.createObject("Wheel", &car);
        wo.transform().setLocalPosition(p);
        auto& wc = wo.addComponent<WheelCollider>();
        wc.setRadius(kRadius);
        wc.setSuspensionDistance(kTravel);
        wc.setSuspensionSpring({kSpring, kDamper, 0.5f});
    }
    car.addComponent<CarController>();
}

// A car going round in circles on its own world, one physics step per iteration.
void BM_CarStep(benchmark::State& state) {
    World w;
    addGround(w, 400);
    addCar(w, Vec3(0, 0.2f, 0));
    w.input().setAxis("Vertical", 0.4f);
    w.input().setAxis("Horizontal", 0.4f);
    // Two simulated seconds (100 * 0.02) pass untimed, so settling on the wheels and pulling away
    // stay out of the figure.
    for (int i = 0; i < 100; ++i) w.frame(kStep);
    for (auto _ : state) w.frame(kStep);
}
BENCHMARK(BM_CarStep);

// Bullet's btRaycastVehicle: the same hull, mass, wheels, suspension, engine force and steer.
void BM_BulletRaycastVehicleStep(benchmark::State& state) {
    // The world keeps pointers to these four and owns none of them. Declared before it, they are
    // destroyed after it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));
    // Bullet boxes take half extents: 200 here matches the 400 wide ground of BM_CarStep.
    btBoxShape groundShape(btVector3(200, 0.5f, 200));
    btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape));
    ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    world.addRigidBody(&ground);

    btBoxShape hull(btVector3(0.9f, 0.3f, 2));
    btCompoundShape chassisShape;
    // A Bullet body's origin is its centre of mass, so the hull is shifted inside a compound shape
    // instead: 0.95 - 0.75 = 0.2.
    chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.2f, 0)),
                               &hull);
    btVector3 inertia;
    chassisShape.calculateLocalInertia(kMass, inertia);
    btRigidBody chassis(
        btRigidBody::btRigidBodyConstructionInfo(kMass, nullptr, &chassisShape, inertia));
    chassis.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.9f, 0)));
    // Keeps Bullet from putting the chassis to sleep, which would make the steps cheaper than real
    // driving.
    chassis.setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(&chassis);

    btDefaultVehicleRaycaster raycaster(&world);
    btRaycastVehicle::btVehicleTuning tuning;
    // Each wheel carries a quarter of the mass, 300: stiffness is 35000 / 300, about 116.7, and
    // both damping values are 4500 / 300 * 0.5 = 7.5.
    tuning.m_suspensionStiffness = kSpring / (kMass / 4);  // Bullet's stiffness is per unit mass
    tuning.m_suspensionDamping = kDamper / (kMass / 4) * 0.5f;
    tuning.m_suspensionCompression = kDamper / (kMass / 4) * 0.5f;
    tuning.m_frictionSlip = 1.2f;
    tuning.m_maxSuspensionTravelCm = kTravel * 100;
    btRaycastVehicle vehicle(tuning, &chassis, &raycaster);
    vehicle.setCoordinateSystem(0, 1, 2);
    world.addAction(&vehicle);
    for (int i = 0; i < 4; ++i) {
        btVector3 at(kWheelAt[i].x, -0.05f, kWheelAt[i].z);
        vehicle.addWheel(at, btVector3(0, -1, 0), btVector3(-1, 0, 0), kTravel, kRadius, tuning,
                         i < 2);
    }
    auto drive = [&] {
        vehicle.applyEngineForce(600, 2);
        vehicle.applyEngineForce(600, 3);
        vehicle.setSteeringValue(0.25f, 0);
        vehicle.setSteeringValue(0.25f, 1);
    };
    // With a sub-step limit of 0, Bullet takes one step of exactly kStep instead of dividing the
    // time into its own fixed steps.
    for (int i = 0; i < 100; ++i) drive(), world.stepSimulation(kStep, 0);
    for (auto _ : state) {
        drive();
        world.stepSimulation(kStep, 0);
    }
    // The world holds plain pointers, and the vehicle and both bodies are destroyed before it, so
    // they are taken out first.
    world.removeAction(&vehicle);
    world.removeRigidBody(&chassis);
    world.removeRigidBody(&ground);
}
BENCHMARK(BM_BulletRaycastVehicleStep);

// A hundred cars driving circles, 40 m apart, on one world: one whole physics step.
void BM_HundredCarsStep(benchmark::State& state) {
    World w;
    addGround(w, 1000);
    // A 10 by 10 grid from -180 to 180 on both axes, well inside the ground's -500 to 500. Car 37
    // stands at x = 7 * 40 - 180 = 100 and z = 3 * 40 - 180 = -60.
    for (int i = 0; i < 100; ++i)
        addCar(w, Vec3(float(i % 10) * 40 - 180, 0.2f, float(i / 10) * 40 - 180));
    w.input().setAxis("Vertical", 0.4f);
    w.input().setAxis("Horizontal", 0.4f);
    for (int i = 0; i < 100; ++i) w.frame(kStep);
    for (auto _ : state) w.frame(kStep);
    state.counters["bodies"] = double(PhysicsWorld::of(w).bodyCount());
}
BENCHMARK(BM_HundredCarsStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
