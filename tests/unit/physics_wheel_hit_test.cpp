// A parked car's wheels take last step's hit again while their rays and what they could meet
// stay the same; anything that changes what a ray meets must reach the wheel at the next step,
// exactly as if every ray were cast.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "physics_test_scene.hpp"

namespace hp {
namespace {

using test::PhysicsScene;

// A kinematic car on the ground, a plank and a loose board that can be put under its front
// left tyre.
struct Parked {
    PhysicsScene s;
    PhysicsScene::Rig rig;
    GameObject* plank = nullptr;
    GameObject* board = nullptr;

    static Vec3 underWheel() { return Vec3(-0.8f, 0.05f, 1.3f); }
    static Vec3 away() { return Vec3(6, 0.05f, 0); }

    explicit Parked(bool keepHits, bool plankUnder, bool plankEnabled, bool plankTrigger) {
        s.physics().keepWheelHits = keepHits;
        s.ground();
        rig = s.car("Car", Vec3(0, -0.2f, 0));
        rig.body->setIsKinematic(true);
        plank = &s.object("Plank", plankUnder ? underWheel() : away());
        auto& box = plank->addComponent<BoxCollider>();
        box.setSize(Vec3(0.4f, 0.1f, 0.4f));
        box.setIsTrigger(plankTrigger);
        box.setEnabled(plankEnabled);
        board = &s.box("Board", Vec3(-6, 0.05f, 0), Vec3(0.4f, 0.1f, 0.4f));
    }
};

struct Change {
    const char* what;
    bool plankUnder, plankEnabled, plankTrigger;
    std::function<void(Parked&)> apply;
};

// What the wheels report after a step, bit for bit.
struct Reading {
    float compression[4];
    Vec3 point[4], normal[4];
    bool operator==(const Reading& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

Reading read(const Parked& p) {
    Reading out{};
    for (int i = 0; i < 4; ++i) {
        out.compression[i] = p.rig.wheels[i]->compression();
        WheelHit hit;
        EXPECT_TRUE(p.rig.wheels[i]->GetGroundHit(hit)) << i;
        out.point[i] = hit.point;
        out.normal[i] = hit.normal;
    }
    return out;
}

TEST(WheelHitTest, KeptHitsFollowEveryChangeOfWhatTheRayMeets) {
    const Change changes[] = {
        {"static plank slid under a wheel", false, true, false,
         [](Parked& p) { p.plank->transform().setPosition(Parked::underWheel()); }},
        {"static plank under a wheel moved away", true, true, false,
         [](Parked& p) { p.plank->transform().setPosition(Parked::away()); }},
        {"plank under a wheel enabled", true, false, false,
         [](Parked& p) { p.plank->getComponent<BoxCollider>()->setEnabled(true); }},
        {"plank under a wheel disabled", true, true, false,
         [](Parked& p) { p.plank->getComponent<BoxCollider>()->setEnabled(false); }},
        {"plank under a wheel destroyed", true, true, false,
         [](Parked& p) { p.s.world.destroy(*p.plank); }},
        {"plank under a wheel made a trigger", true, true, false,
         [](Parked& p) { p.plank->getComponent<BoxCollider>()->setIsTrigger(true); }},
        {"trigger plank under a wheel made solid", true, true, true,
         [](Parked& p) { p.plank->getComponent<BoxCollider>()->setIsTrigger(false); }},
        {"loose board put under a wheel", false, true, false,
         [](Parked& p) { p.board->transform().setPosition(Parked::underWheel()); }},
        {"loose board sliding under a wheel", false, true, false,
         [](Parked& p) {
             p.board->transform().setPosition(Vec3(-2.2f, 0.05f, 1.3f));
             p.board->getComponent<Rigidbody>()->setVelocity(Vec3(9, 0, 0));
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Parked for a while with kept hits, then changed; the same with every ray cast; and
        // left alone, for a reading the change must move.
        Parked kept(true, c.plankUnder, c.plankEnabled, c.plankTrigger);
        Parked cast(false, c.plankUnder, c.plankEnabled, c.plankTrigger);
        Parked still(true, c.plankUnder, c.plankEnabled, c.plankTrigger);
        for (Parked* p : {&kept, &cast, &still}) p->s.steps(30);
        c.apply(kept);
        c.apply(cast);
        bool moved = false;
        for (int i = 0; i < 15; ++i) {
            for (Parked* p : {&kept, &cast, &still}) p->s.steps(1);
            const Reading rk = read(kept), rc = read(cast), ru = read(still);
            EXPECT_TRUE(rk == rc) << "step " << i;
            moved = moved || std::abs(rk.compression[0] - ru.compression[0]) > 0.01f;
        }
        EXPECT_TRUE(moved);
    }
}

}  // namespace
}  // namespace hp
