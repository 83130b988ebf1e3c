// The car package's shared pieces: player registration at the end of a frame, the follow
// camera, the process-wide preset, and the on-screen controls.
#include <gtest/gtest.h>

#include "engine/reflect/registry.hpp"
#include "engine/vehicle/car_input.hpp"
#include "vehicle_test_scene.hpp"

namespace hp {
namespace {

using test::VehicleScene;

struct ManagerTest : ::testing::Test, VehicleScene {
    void SetUp() override { ground(); }
};

// Notes who the player's car is during its late step.
class PlayerProbe : public Component {
  public:
    CarController* seen = nullptr;
    void lateUpdate() override { seen = VehicleManager::instance->player(); }
};

TEST_F(ManagerTest, EnabledCarBecomesThePlayersAtTheEndOfThatFrameAndTheCameraTakesIt) {
    VehicleManager& m = manager();
    FollowCamera& cam = camera();
    auto& probe = object("Probe").addComponent<PlayerProbe>();
    Car first = makeCar("First");
    steps(1);
    EXPECT_EQ(m.player(), first.controller);
    Car second = makeCar("Second", Vec3(10, 0.2f, 0));
    second.object().setActive(false);
    steps(1);
    second.object().setActive(true);  // as a level's next car is switched on
    EXPECT_EQ(m.player(), first.controller);
    steps(1);
    EXPECT_EQ(probe.seen, first.controller) << "still the old car during the frame";
    EXPECT_EQ(m.player(), second.controller);
    EXPECT_EQ(cam.target.tryGet(), &second.object());
    EXPECT_EQ(cam.targetCar(), second.controller);
}

TEST_F(ManagerTest, AnExplicitChoiceInTheSameFrameWinsAndTheSettingCanBeTurnedOff) {
    VehicleManager& m = manager();
    FollowCamera& cam = camera();
    Car mine = makeCar("Mine");
    Car parked = makeCar("Parked", Vec3(10, 0.2f, 0));  // announced last
    m.activePlayerVehicle = mine.controller;            // as a level's start step does
    cam.SetTarget(mine.object());
    steps(1);
    EXPECT_EQ(m.player(), mine.controller);
    EXPECT_EQ(cam.target.tryGet(), &mine.object());
    m.registerAsPlayer = false;
    parked.controller->setEnabled(false);
    parked.controller->setEnabled(true);
    steps(2);
    EXPECT_EQ(m.player(), mine.controller);
}

TEST_F(ManagerTest, OnlyThePlayersCarAnswersTheDriver) {
    VehicleManager& m = manager();
    Car mine = makeCar("Mine");
    Car other = makeCar("Other", Vec3(10, 0.2f, 0));
    steps(1);
    m.activePlayerVehicle = mine.controller;
    axis("Vertical", 1);
    seconds(2);
    EXPECT_GT(mine.kmh(), 10.f);
    EXPECT_LT(std::abs(other.kmh()), 0.5f);
    m.activePlayerVehicle = nullptr;  // a motorbike level: no car drives
    axis("Vertical", 0);
    seconds(0.5f);
    float coasting = mine.kmh();
    axis("Vertical", 1);
    seconds(1);
    EXPECT_LE(mine.kmh(), coasting);
}

TEST_F(ManagerTest, FollowCameraChasesBehindAndStaysInFrontOfWalls) {
    camera();
    FollowCamera& cam = *FollowCamera::instance;
    Car car = makeCar("Car", Vec3(0, 0.2f, 0), 90);  // facing +x
    cam.SetTarget(car.object());
    steps(2);
    Vec3 p = cam.transform().position();
    EXPECT_NEAR(p.x, -cam.distance, 0.5f);
    EXPECT_NEAR(p.z, 0.f, 0.5f);
    EXPECT_GT(glm::dot(cam.transform().forward(), Vec3(1, 0, 0)), 0.9f);
    // A wall 3 m behind the car: the camera comes in front of it.
    GameObject& wall = object("Wall", Vec3(-3, 1, 0));
    wall.addComponent<BoxCollider>().setSize(Vec3(0.5f, 10, 10));
    steps(30);
    EXPECT_GT(cam.transform().position().x, -2.75f);
    EXPECT_LT(cam.transform().position().x, 0.f);
}

// Nobody looks: the camera is left where it is, and the first drawn frame snaps it behind its
// car as a target given while drawing would have placed it.
TEST_F(ManagerTest, HeadlessTheCameraWaitsForTheFirstDrawnFrame) {
    camera();
    FollowCamera& cam = *FollowCamera::instance;
    Car car = makeCar("Car", Vec3(0, 0.2f, 0), 90);  // facing +x
    world.setDrawsPicture(false);
    const Vec3 start = cam.transform().position();
    cam.SetTarget(car.object());
    cam.setEnabled(false);
    cam.setEnabled(true);
    steps(2);
    EXPECT_EQ(cam.transform().position(), start);
    world.setDrawsPicture(true);
    steps(1);
    const Vec3 p = cam.transform().position();
    EXPECT_NEAR(p.x, -cam.distance, 0.5f);
    EXPECT_NEAR(p.z, 0.f, 0.5f);
    EXPECT_GT(glm::dot(cam.transform().forward(), Vec3(1, 0, 0)), 0.9f);
}

TEST_F(ManagerTest, PresetIsProcessWideAndOutlivesTheScene) {
    DrivingSettings& made = DrivingSettings::ensure(world);
    EXPECT_EQ(&made, DrivingSettings::instance.tryGet());
    DrivingSettings::instance->preset = DrivingPreset::fun;
    world.replaceActiveScene("Next", -1);
    // The next scene has its own DrivingSettings; the preset in force stays.
    GameObject& o = world.createObject("Settings");
    o.addComponent<DrivingSettings>().preset = DrivingPreset::simulator;
    ASSERT_TRUE(DrivingSettings::instance.alive());
    EXPECT_EQ(DrivingSettings::instance->preset, DrivingPreset::fun);
    EXPECT_EQ(DrivingSettings::current().sidewaysGrip,
              DrivingSettings::profile(DrivingPreset::fun).sidewaysGrip);
    ASSERT_TRUE(Registry::call(*DrivingSettings::instance, "SetSimulator", Value()).empty());
    EXPECT_EQ(DrivingSettings::instance->preset, DrivingPreset::simulator);
}

TEST_F(ManagerTest, ThrottleButtonDrivesThePlayersCarWhilePressedAndItsObjectIsActive) {
    manager();
    Car car = makeCar("Car");
    GameObject& ui = object("Gas");
    ThrottleButton& gas = ui.addComponent<ThrottleButton>();
    steps(1);
    gas.pressed = true;
    seconds(2);
    EXPECT_GT(car.kmh(), 10.f);
    ui.setActive(false);  // the controls are hidden: the pedal is let go
    float v = car.kmh();
    seconds(1);
    EXPECT_LT(car.kmh(), v);
}

TEST_F(ManagerTest, OnScreenButtonsSteerAndBrakeThroughTheirBindings) {
    manager();
    Car car = makeCar("Car");
    GameObject& ui = object("Controls");
    CarInputButtons& buttons = ui.addComponent<CarInputButtons>();
    steps(1);
    ASSERT_TRUE(Registry::call(buttons, "GasDown", Value()).empty());
    ASSERT_TRUE(Registry::call(buttons, "SteerRightDown", Value()).empty());
    seconds(2);
    EXPECT_GT(car.controller->wheel(0)->steerAngle(), 5.f);
    EXPECT_GT(car.position().x, 0.5f);
    Registry::call(buttons, "SteerRightUp", Value());
    Registry::call(buttons, "GasUp", Value());
    Registry::call(buttons, "BrakeDown", Value());
    int stepsToStop = 0;
    float braked = 0;
    while (car.kmh() > 1 && stepsToStop < 300) {
        steps(1);
        ++stepsToStop;
        braked = std::max(braked, car.controller->brakeInput());
    }
    EXPECT_LT(stepsToStop, 150);  // within 3 s
    EXPECT_EQ(braked, 1.f);
    Registry::call(buttons, "BrakeUp", Value());
    Registry::call(buttons, "HandbrakeDown", Value());
    seconds(1);
    EXPECT_LT(std::abs(car.kmh()), 1.f);
    EXPECT_TRUE(car.controller->handbrakeInput());
    EXPECT_NEAR(car.controller->wheel(0)->steerAngle(), 0.f, 0.5f);
}

}  // namespace
}  // namespace hp
