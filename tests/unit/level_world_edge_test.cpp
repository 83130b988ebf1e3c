// A vehicle that misses its goal and drives on across the grass meets the world's edge and
// stays on the ground instead of falling into the void, in every level scene, cars and bikes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/input.hpp"
#include "engine/scenario/autoplay_rules.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "game/foundation/modes.hpp"
#include "tests/unit/scene_test_util.hpp"

namespace hp::test {
namespace {

TEST(WorldEdge, StopsAVehicleDrivingOffTheGround) {
    for (game::Mode mode : {game::Mode::carTransport, game::Mode::bikeTransport,
                            game::Mode::carParking, game::Mode::bikeParking, game::Mode::offroad}) {
        const game::ModeInfo& info = game::modeInfo(mode);
        SCOPED_TRACE(std::string(info.scene));
        const AutoplayCatalog::Entry* entry = AutoplayCatalog::global().find(info.scene);
        ASSERT_NE(entry, nullptr);
        World world;
        PlayerStore store = PlayerStore::memory();
        ASSERT_TRUE(loadBuiltScene(world, store, info.scene));
        auto rules = entry->make();
        const float dt = 1.f / 60;
        world.frame(dt);
        rules->levelLoaded(world);
        GameObject* vehicle = rules->currentVehicle(world);
        ASSERT_NE(vehicle, nullptr);
        // Close to the east edge, heading for it at 80 km/h.
        Transform& t = vehicle->transform();
        t.setPosition({380, t.position().y + 0.5f, 0});
        t.setRotation(glm::angleAxis(glm::radians(90.f), Vec3(0, 1, 0)));
        Rigidbody* body = vehicle->getComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        body->setVelocity(t.forward() * 22.f);
        world.input().setAxis("Vertical", 1);
        for (int f = 0; f < 60 * 4; ++f) world.frame(dt);
        EXPECT_LT(t.position().x, 400.f);
        EXPECT_GT(t.position().y, -2.f) << "the vehicle fell off the world";
    }
}

}  // namespace
}  // namespace hp::test
