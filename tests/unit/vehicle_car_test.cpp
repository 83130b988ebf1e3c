// The car controller on flat ground: top speed, circles, brakes, reverse, reset after a
// roll-over, the two presets, canControl and bad input.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.hpp"
#include "vehicle_test_scene.hpp"

namespace hp {
namespace {

using test::VehicleScene;

// Drives a car on flat ground by setting the input axes and stepping the simulation, then checks
// speed, gear, position and heading. Vertical is throttle when positive and brake or reverse when
// negative; Horizontal steers. An axis keeps its value until it is set again, so a test must
// release or change it before its next phase. The circle fit and the skid pad helper turn raw
// motion into numbers that can be compared.
struct CarTest : ::testing::Test, VehicleScene {
    void SetUp() override {
        ground(0, 6000);
        setPreset(DrivingPreset::simulator);
    }
};

// Least-squares circle through ground points (x, z): centre and mean radius, and the spread
// of the points' distances from it.
struct CircleFit {
    // The spread is the largest single deviation from the mean radius, so one stray point is
    // enough to raise it.
    float cx = 0, cz = 0, radius = 0, spread = 0;
};
// Needs at least three points that are not on one line; otherwise the system has no single
// solution and a pivot becomes zero.
CircleFit fitCircle(const std::vector<Vec3>& pts) {
    // Minimise sum (x^2 + z^2 + a x + b z + c)^2: a 3 by 3 linear system.
    double m[3][4] = {};
    for (const Vec3& p : pts) {
        // Summed in double, because squared coordinates added over hundreds of points would lose
        // digits in float.
        double row[3] = {p.x, p.z, 1}, rhs = -(double(p.x) * p.x + double(p.z) * p.z);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] += row[i] * row[j];
            m[i][3] += row[i] * rhs;
        }
    }
    // Forward elimination without row swaps. The matrix is a sum of products of each row with
    // itself, so its pivots stay positive as long as the points are not on one line.
    for (int i = 0; i < 3; ++i)
        for (int k = i + 1; k < 3; ++k) {
            double f = m[k][i] / m[i][i];
            for (int j = i; j < 4; ++j) m[k][j] -= f * m[i][j];
        }
    double x[3];
    // Solves from the last unknown upwards, since each row needs the ones after it.
    for (int i = 2; i >= 0; --i) {
        double s = m[i][3];
        for (int j = i + 1; j < 3; ++j) s -= m[i][j] * x[j];
        x[i] = s / m[i][i];
    }
    // The centre is minus half of each linear factor: (x - 3)^2 gives -6x, so a = -6 and cx = 3.
    // The third unknown is not used, as the radius comes from the measured distances.
    CircleFit c{float(-x[0] / 2), float(-x[1] / 2), 0, 0};
    std::vector<float> d;
    for (const Vec3& p : pts) d.push_back(std::hypot(p.x - c.cx, p.z - c.cz));
    for (float r : d) c.radius += r / float(d.size());
    // Needs the finished mean, so it cannot share the loop above.
    for (float r : d) c.spread = std::max(c.spread, std::abs(r - c.radius));
    return c;
}

TEST_F(CarTest, FullThrottleReachesAPlausibleTopSpeedAndStaysStraight) {
    Car car = makeCar("Car");
    axis("Vertical", 1);
    float best = 0;
    for (int s = 0; s < 45; ++s) {
        seconds(1);
        best = std::max(best, car.kmh());
        // Eight one-second runs are complete when s is 7.
        if (s == 7) {
            EXPECT_GT(car.kmh(), 70.f) << "0 to 70 km/h within 8 s";
        }
    }
    EXPECT_GT(best, 150.f);
    EXPECT_LT(best, car.controller->maxSpeed + 5);
    EXPECT_GE(car.controller->currentGear(), 3);
    EXPECT_NEAR(car.position().x, 0.f, 0.5f);
    EXPECT_NEAR(car.heading(), 0.f, 1.f);
    EXPECT_GT(car.position().z, 1000.f);
}

TEST_F(CarTest, SteadySteerDrivesACircle) {
    Car car = makeCar("Car");
    axis("Horizontal", 0.5f);
    // Holds about 30 km/h by switching between half throttle and coasting, without the brake.
    auto cruise = [&] { axis("Vertical", car.kmh() < 30 ? 0.5f : 0.f); };
    // Lets speed and turning settle before the track is recorded.
    for (int i = 0; i < 750; ++i) cruise(), steps(1);
    std::vector<Vec3> track;
    float turned = 0, last = car.heading();
    for (int i = 0; i < 500; ++i) {
        cruise();
        steps(1);
        track.push_back(car.position());
        // Heading repeats after a full turn, so the turn is summed from small steps.
        turned += deltaAngle(last, car.heading());
        last = car.heading();
    }
    EXPECT_GT(turned, 360.f);  // clockwise (right turn) is a positive heading change
    CircleFit c = fitCircle(track);
    EXPECT_GT(c.radius, 4.f);
    EXPECT_LT(c.spread, 0.05f * c.radius);
}

TEST_F(CarTest, BrakesStopTheCarAndItStaysStopped) {
    Car car = makeCar("Car");
    axis("Vertical", 1);
    while (car.kmh() < 60) steps(1);
    const float startZ = car.position().z;
    axis("Vertical", -1);
    // The guard ends the loop if the car never slows down.
    int guard = 0;
    while (car.kmh() > 0.5f && guard++ < 1000) steps(1);
    EXPECT_LT(car.position().z - startZ, 30.f);  // 60 km/h to rest within 30 m
    // Released before the wait, because a brake held at rest would put the car into reverse.
    axis("Vertical", 0);
    seconds(2);
    EXPECT_LT(std::abs(car.kmh()), 1.f);
    EXPECT_NEAR(car.position().x, 0.f, 0.5f);
}

// The controller keeps its body between steps; a destroyed one is let go and a new one found.
TEST_F(CarTest, AReplacedBodyIsTheOneTheControllerDrives) {
    Car car = makeCar("Car");
    Rigidbody* first = car.controller->rigidbody();
    ASSERT_NE(first, nullptr);
    world.destroy(*first);
    steps(2);
    EXPECT_EQ(car.controller->rigidbody(), nullptr);
    Rigidbody& second = car.object().addComponent<Rigidbody>();
    // No step runs in between, so the controller must find the new body when asked.
    EXPECT_EQ(car.controller->rigidbody(), &second);
}

TEST_F(CarTest, HoldingTheBrakeAtRestReversesUpToTheReverseLimit) {
    Car car = makeCar("Car");
    axis("Vertical", -1);
    seconds(12);
    EXPECT_EQ(car.controller->currentGear(), -1);
    EXPECT_LT(car.position().z, -10.f);
    // Speed is negative in reverse, so this bounds how fast the car goes backwards, with 3 km/h to
    // spare.
    EXPECT_GT(car.kmh(), -car.controller->maxReverseSpeed - 3);
    axis("Vertical", 1);  // forward again: brakes first, then drives on
    seconds(6);
    EXPECT_GT(car.kmh(), 10.f);
    EXPECT_GE(car.controller->currentGear(), 0);
}

TEST_F(CarTest, ResetOverrideAfterARollOverKeepsTheHeadingAndLiftsThreeUnits) {
    Car car = makeCar("Car", Vec3(5, 2, 5));
    car.object().transform().setLocalRotation(quatFromEuler(Vec3(0, 30, 180)));
    seconds(3);  // lands on its roof
    ASSERT_LT(car.object().transform().up().y, -0.9f);
    const Vec3 before = car.position();
    // The reset acts at once: position, heading and up are checked before another step runs.
    car.controller->resetOverride();
    EXPECT_NEAR(car.position().y, before.y + 3, 1e-4f);
    EXPECT_NEAR(car.position().x, before.x, 1e-4f);
    EXPECT_NEAR(car.heading(), 30.f, 0.5f);
    EXPECT_NEAR(car.object().transform().up().y, 1.f, 1e-5f);
    seconds(3);  // drops back onto its wheels
    EXPECT_GT(car.object().transform().up().y, 0.99f);
    EXPECT_NEAR(car.heading(), 30.f, 1.f);
    EXPECT_TRUE(car.controller->wheel(0)->isGrounded());
}

// Lateral acceleration on a full-lock skid pad at a held 50 km/h.
float skidPadGrip(DrivingPreset preset) {
    struct Pad : VehicleScene {
    } s;
    s.ground();
    s.setPreset(preset);
    auto car = s.makeCar("Car");
    s.axis("Vertical", 1);
    while (car.kmh() < 50) s.steps(1);
    s.axis("Horizontal", 1);
    float sum = 0;
    int n = 0;
    for (int i = 0; i < 250; ++i) {
        s.axis("Vertical", car.kmh() < 50 ? 0.6f : 0.f);
        s.steps(1);
        // Skips the first 100 steps while the turn builds up, which leaves 150 samples.
        if (i < 100) continue;
        Rigidbody& rb = *car.rig.body;
        // Yaw rate times speed is the sideways acceleration: 0.5 rad/s at 14 m/s gives 7 m/s^2.
        sum += std::abs(glm::dot(rb.angularVelocity(), Vec3(0, 1, 0))) * glm::length(rb.velocity());
        ++n;
    }
    return sum / float(n);
}

TEST(CarPresetTest, FunHasNoticeablyMoreLateralGripThanSimulator) {
    float sim = skidPadGrip(DrivingPreset::simulator);
    float fun = skidPadGrip(DrivingPreset::fun);
    // The floor keeps the ratio below meaningful; a car that hardly turned could pass it by
    // chance.
    EXPECT_GT(sim, 4.f);
    EXPECT_GT(fun, sim * 1.2f) << "simulator " << sim << " m/s^2, fun " << fun << " m/s^2";
}

TEST_F(CarTest, CanControlOffIgnoresTheDriver) {
    Car car = makeCar("Car");
    car.controller->canControl = false;
    axis("Vertical", 1);
    axis("Horizontal", 1);
    seconds(3);
    EXPECT_LT(std::abs(car.kmh()), 0.5f);
    EXPECT_EQ(car.controller->wheel(0)->steerAngle(), 0.f);
    // Both axes are still held at 1, so the car must pull away without new input.
    car.controller->canControl = true;
    seconds(2);
    EXPECT_GT(car.kmh(), 10.f);
}

TEST_F(CarTest, MissingWheelsAndBadInputAreLoggedAndHarmless) {
    // Must exist before the cart's first step, which writes the message.
    log::Capture logs;
    GameObject& cart = object("Cart", Vec3(10, 1, 0));
    cart.addComponent<BoxCollider>();
    cart.addComponent<Rigidbody>();
    cart.addComponent<CarController>();
    steps(1);
    EXPECT_TRUE(logs.contains("/Cart: a car needs four wheel colliders (found 0)"));
    Car car = makeCar("Car");
    // A NaN that got into a force would spread to the position and engine speed, which isfinite
    // then catches.
    axis("Vertical", std::nanf(""));
    axis("Horizontal", std::nanf(""));
    seconds(2);
    Vec3 p = car.position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_TRUE(std::isfinite(car.controller->engineRPM()));
}

}  // namespace
}  // namespace hp
