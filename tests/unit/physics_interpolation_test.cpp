// Drawing between physics steps: at 60 frames a second over 50 steps a second, a body moving
// at constant speed is drawn further on every frame, while what the physics does stays the
// same as without; a pose set by game code between steps stands.
#include <gtest/gtest.h>

#include <vector>

#include "engine/media/camera.hpp"
#include "engine/platform/input.hpp"
#include "engine/store/store.hpp"
#include "physics_test_scene.hpp"
#include "tests/unit/scene_test_util.hpp"

namespace hp {
namespace {

using test::PhysicsScene;

struct Slide {
    std::vector<float> drawnX;  // the object's x after each frame
    Vec3 bodyAt{0};             // the body's stepped pose at the end
};

Slide slide(bool interpolate, int frames) {
    PhysicsScene s;
    s.physics().setInterpolation(interpolate);
    GameObject& b = s.box("Slider", Vec3(0, 5, 0));
    Rigidbody& rb = *b.getComponent<Rigidbody>();
    rb.setUseGravity(false);
    rb.setVelocity(Vec3(6, 0, 0));
    Slide r;
    for (int i = 0; i < frames; ++i) {
        s.world.frame(1.f / 60);
        r.drawnX.push_back(b.transform().position().x);
    }
    r.bodyAt = rb.position();
    return r;
}

TEST(Interpolation, AConstantSpeedAdvancesEveryFrameAndThePhysicsIsUnchanged) {
    const Slide stepped = slide(false, 90), drawn = slide(true, 90);
    int still = 0;
    for (size_t i = 1; i < stepped.drawnX.size(); ++i)
        still += stepped.drawnX[i] == stepped.drawnX[i - 1] ? 1 : 0;
    EXPECT_GT(still, 5) << "without drawing between steps some frames show no motion";
    // After the first step, every frame moves it on, by about the frame's share of the speed.
    for (size_t i = 2; i < drawn.drawnX.size(); ++i) {
        const float advance = drawn.drawnX[i] - drawn.drawnX[i - 1];
        EXPECT_GT(advance, 0.05f) << "frame " << i;
        EXPECT_LT(advance, 0.15f) << "frame " << i;
    }
    EXPECT_EQ(drawn.bodyAt, stepped.bodyAt);
    // Drawn no further than the last step, and less than a step behind it.
    EXPECT_LE(drawn.drawnX.back(), drawn.bodyAt.x);
    EXPECT_GT(drawn.drawnX.back(), drawn.bodyAt.x - 6 * PhysicsScene::kStep - 1e-4f);
}

TEST(Interpolation, APoseSetByGameCodeBetweenStepsStands) {
    PhysicsScene s;
    s.physics().setInterpolation(true);
    GameObject& b = s.box("Slider", Vec3(0, 5, 0));
    Rigidbody& rb = *b.getComponent<Rigidbody>();
    rb.setUseGravity(false);
    rb.setVelocity(Vec3(6, 0, 0));
    for (int i = 0; i < 10; ++i) s.world.frame(1.f / 60);
    b.transform().setPosition(Vec3(100, 5, 0));
    s.world.frame(1.f / 60);
    EXPECT_GE(b.transform().position().x, 100.f);
    EXPECT_LT(b.transform().position().x, 100.2f);
    EXPECT_GE(rb.position().x, 100.f);
}

// The built car-parking level as the window plays it: at a steady speed both the car and the
// camera behind it move on every frame.
TEST(Interpolation, TheCarAndItsCameraMoveEveryFrameInABuiltLevel) {
    World world;
    PlayerStore store = PlayerStore::memory();
    ASSERT_TRUE(test::loadBuiltScene(world, store, "G160_Parking", "SelectedLevelIndexParking", 0));
    PhysicsWorld::of(world).setInterpolation(true);
    for (int i = 0; i < 90; ++i) world.frame(1.f / 60);
    world.input().setAxis("Vertical", 1);
    for (int i = 0; i < 45; ++i) world.frame(1.f / 60);
    GameObject* car = world.find("/Vehicles/Car");
    ASSERT_NE(car, nullptr);
    Vec3 lastCar = car->transform().position();
    Vec3 lastEye = Camera::active(world)->transform().position();
    for (int i = 0; i < 30; ++i) {
        world.frame(1.f / 60);
        const Vec3 nowCar = car->transform().position();
        const Vec3 nowEye = Camera::active(world)->transform().position();
        EXPECT_GT(glm::length(nowCar - lastCar), 1e-3f) << "frame " << i;
        EXPECT_GT(glm::length(nowEye - lastEye), 1e-3f) << "frame " << i;
        lastCar = nowCar;
        lastEye = nowEye;
    }
}

}  // namespace
}  // namespace hp
