// The driver bot: a route round a corner to a goal it stops in, through the player's controls.
#include <gtest/gtest.h>

#include <vector>

#include "engine/vehicle/autopilot.hpp"
#include "vehicle_test_scene.hpp"

namespace hp {
namespace {

using test::VehicleScene;

// Drives cars with the Autopilot component through simulated time and checks where they end up,
// how fast they are still moving and which way they face. Tests with a case table build a fresh
// VehicleScene for each row, so no car, route or preset object carries over within the loop; the
// others use the scene the fixture inherits, whose ground is laid in SetUp. Settings go onto the
// component before the first step, and time moves on just through steps() and seconds().
struct AutopilotTest : ::testing::Test, VehicleScene {
    void SetUp() override { ground(); }
};

TEST_F(AutopilotTest, DrivesRoundOneCornerToAGoalFortyMetresAwayAndStopsInIt) {
    struct Case {
        const char* what;
        bool markers;
        DrivingPreset preset;
    } cases[] = {
        {"marker route, simulator", true, DrivingPreset::simulator},
        {"point route, fun", false, DrivingPreset::fun},
    };
    for (const Case& c : cases) {
        VehicleScene s;
        s.ground();
        s.setPreset(c.preset);
        auto car = s.makeCar("Car");
        Autopilot& ap = car.object().addComponent<Autopilot>();
        // Both branches describe the same corner, once as a reference to a scene object and once
        // as a plain position.
        if (c.markers)
            ap.waypoints.push_back(Ref<GameObject>(s.object("Corner", Vec3(0, 0, 20))));
        else
            ap.points.push_back(Vec3(0, 0, 20));
        ap.goalPosition = Vec3(20, 0, 20);
        ap.goalRadius = 3;
        float seconds = 0;
        // Arrival is polled every 10 steps, counted as 0.2 s, so the measured time is that coarse.
        // The 40 s cap ends the loop for a bot that never arrives.
        while (!ap.arrived() && seconds < 40) {
            s.steps(10);
            seconds += 0.2f;
        }
        EXPECT_TRUE(ap.arrived()) << c.what;
        // The extra second separates stopping in the goal from rolling through it: position and
        // speed are read after it.
        s.seconds(1);
        Vec3 p = car.position();
        EXPECT_LT(std::hypot(p.x - 20, p.z - 20), 3.f) << c.what;
        EXPECT_LT(std::abs(car.kmh()), 1.f) << c.what;
        EXPECT_LT(seconds, 20.f) << c.what;
    }
}

// Past the bay, stop, then tail first into it: straight back, and swinging into a bay beside
// the lane.
TEST_F(AutopilotTest, BacksIntoTheGoalFromTheRoutePointItWasToldTo) {
    struct Case {
        const char* what;
        std::vector<Vec3> points;
        Vec3 goal;
    } cases[] = {
        {"straight back", {{0, 0, 24}}, {0, 0, 10}},
        {"into a bay beside the lane", {{0, 0, 24}, {-3, 0, 15}}, {-5, 0, 9}},
    };
    for (const Case& c : cases) {
        VehicleScene s;
        s.ground();
        auto car = s.makeCar("Car");
        Autopilot& ap = car.object().addComponent<Autopilot>();
        ap.points = c.points;
        // The first case has a single point, so index 1 is already past the list and just the goal
        // is left to back towards; in the second, index 1 is (-3, 0, 15).
        ap.reverseFrom = 1;
        ap.goalPosition = c.goal;
        ap.goalRadius = 1.5f;
        ap.waypointRadius = 1.5f;
        float seconds = 0;
        float farthest = 0;
        while (!ap.arrived() && seconds < 40) {
            s.steps(10);
            seconds += 0.2f;
            farthest = std::max(farthest, car.position().z);
        }
        // A failed ASSERT leaves the whole test body, so the remaining cases do not run.
        ASSERT_TRUE(ap.arrived()) << c.what;
        const Vec3 p = car.position(), f = car.object().transform().forward();
        // The goals lie at z 10 and 9, so passing 20 shows the car headed for the point at z 24
        // first.
        EXPECT_GT(farthest, 20.f) << c.what << ": it went past before backing";
        EXPECT_LT(std::hypot(p.x - c.goal.x, p.z - c.goal.z), 1.5f) << c.what;
        EXPECT_GT(f.z, 0.5f) << c.what << ": it faces away from where it came from";
        // Tail first along the last stretch of the route.
        const Vec3 in = c.points.back() - c.goal;
        // For the second case the stretch is (-3, 0, 15) - (-5, 0, 9) = (2, 0, 6), about 18
        // degrees, so the nose may point between about -2 and 38 degrees.
        EXPECT_NEAR(glm::degrees(std::atan2(f.x, f.z)), glm::degrees(std::atan2(in.x, in.z)), 20.f)
            << c.what;
    }
}

// A barrier arm that is down across the way: the bot stops short of it and drives on once it
// is up, without touching it.
TEST_F(AutopilotTest, WaitsForATaggedArmAcrossItsWay) {
    auto car = makeCar("Car");
    GameObject& arm = object("Arm", Vec3(0, 1, 20));
    arm.setTag("barrier");
    auto& bar = arm.addComponent<BoxCollider>();
    bar.setSize(Vec3(8, 0.35f, 0.35f));
    // As a trigger the arm cannot physically hold the car back, so a stop has to come from the
    // autopilot.
    bar.setIsTrigger(true);
    Autopilot& ap = car.object().addComponent<Autopilot>();
    ap.goalPosition = Vec3(0, 0, 40);
    ap.waitForTag = "barrier";
    seconds(10);
    EXPECT_LT(car.position().z, 20 - 2.5f) << "its nose stayed short of the arm";
    // Without this lower bound a car that never set off would pass the other two checks.
    EXPECT_GT(car.position().z, 10.f) << "it drove up to the arm";
    EXPECT_LT(std::abs(car.kmh()), 1.f);
    arm.setActive(false);  // lifted
    seconds(10);
    EXPECT_TRUE(ap.arrived());
}

TEST_F(AutopilotTest, CanControlOffStopsTheBotToo) {
    auto car = makeCar("Car");
    Autopilot& ap = car.object().addComponent<Autopilot>();
    ap.goalPosition = Vec3(0, 0, 40);
    car.controller->canControl = false;
    seconds(3);
    EXPECT_LT(car.position().z, 0.5f);
    car.controller->canControl = true;
    seconds(3);
    EXPECT_GT(car.position().z, 3.f);
}

TEST_F(AutopilotTest, BacksOutWhenWedgedAgainstAWall) {
    auto car = makeCar("Car");
    GameObject& wall = object("Wall", Vec3(0, 1, 4));
    wall.addComponent<BoxCollider>().setSize(Vec3(20, 2, 0.5f));
    Autopilot& ap = car.object().addComponent<Autopilot>();
    ap.points.push_back(Vec3(0, 0, 20));
    ap.goalPosition = Vec3(0, 0, 40);
    seconds(4);
    // This is the position after 4 s, not a tracked minimum, so the backing has to show up between
    // seconds 4 and 6.
    float closest = car.position().z;
    seconds(2);
    EXPECT_LT(car.position().z, closest - 0.3f) << "it reversed away from the wall";
}

}  // namespace
}  // namespace hp
