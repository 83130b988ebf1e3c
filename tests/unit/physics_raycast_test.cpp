// Ray casts: nearest hit, layer masks, triggers, compound children, rays from inside, and the
// static mesh and heightfield shapes they see.
#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/mesh_collider.hpp"
#include "physics_test_scene.hpp"

namespace hp {
namespace {

using test::PhysicsScene;

// Casts rays into small scenes and compares each hit with a position worked out from the sizes and
// offsets of the colliders. The early tests look from the origin along z at walls standing in a
// row, while later ones look down on pads, ramps and bodies. Several cast right after a change,
// with no step between, so the query itself must see the new state. Others step first, because
// they test what a step carries over. The later tests also set two kinds of query against each
// other, straight with slanted and tagged with plain, and demand the same answer.
struct RaycastTest : ::testing::Test, PhysicsScene {
    GameObject& wall(const std::string& name, float z, int layer = 0) {
        GameObject& w = object(name, Vec3(0, 0, z));
        // One metre thick along z, so a ray from the origin meets the front face half a metre
        // before the wall's own z: a wall at 10 is hit at 9.5.
        w.addComponent<BoxCollider>().setSize(Vec3(4, 4, 1));
        w.setLayer(layer);
        return w;
    }
};

TEST_F(RaycastTest, ReportsTheNearestHitWithPointNormalAndDistance) {
    // The far wall is made first, so reporting the first collider created would fail.
    wall("Far", 20);
    wall("Near", 10);
    RaycastHit hit;
    // The direction has length 2, yet the distance expected is 9.5 and not 4.75: distances are in
    // metres, whatever the length of the direction.
    ASSERT_TRUE(physics().raycast(Vec3(0, 0, 0), Vec3(0, 0, 2), hit));
    EXPECT_EQ(hit.other()->gameObject().name(), "Near");
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.f, 1e-4f);
    // A reach of 9 ends half a metre short of the near wall's face.
    EXPECT_FALSE(physics().raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), 9.f));
}

TEST_F(RaycastTest, LayerMaskSkipsLayersNotInIt) {
    wall("Glass", 10, 8);
    wall("Brick", 20, 0);
    RaycastHit hit;
    // Has every bit but 8 set, so the ray passes through the glass at 10 and goes on to the brick
    // at 20.
    ASSERT_TRUE(physics().raycast(Vec3(0), Vec3(0, 0, 1), hit, 100, ~(1 << 8)));
    EXPECT_EQ(hit.other()->gameObject().name(), "Brick");
    ASSERT_TRUE(physics().raycast(Vec3(0), Vec3(0, 0, 1), hit, 100, 1 << 8));
    EXPECT_EQ(hit.other()->gameObject().name(), "Glass");
    EXPECT_FALSE(physics().raycast(Vec3(0), Vec3(0, 0, 1), hit, 100, 1 << 3));
    wall("Hidden", 5, 2);  // "Ignore Raycast" is left out by default
    // No mask is given here. The hidden wall at 5 is the nearest, but the default mask lacks layer
    // 2, so the glass is reported.
    ASSERT_TRUE(physics().raycast(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.other()->gameObject().name(), "Glass");
}

TEST_F(RaycastTest, TriggersAreHitUnlessAskedNotTo) {
    GameObject& zone = wall("Zone", 10);
    zone.getComponent<Collider>()->setIsTrigger(true);
    wall("Brick", 20);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.other()->gameObject().name(), "Zone");
    ASSERT_TRUE(physics().raycast(Vec3(0), Vec3(0, 0, 1), hit, 100, kDefaultRaycastLayers,
                                  QueryTriggers::ignore));
    EXPECT_EQ(hit.other()->gameObject().name(), "Brick");
}

TEST_F(RaycastTest, RayFromInsideAColliderDoesNotHitIt) {
    // Spans z -0.5 to 0.5 and so encloses the ray's start. Its far side must not count as a hit
    // either.
    wall("Around", 0);
    wall("Ahead", 10);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.other()->gameObject().name(), "Ahead");
}

TEST_F(RaycastTest, HitOnACompoundChildNamesTheChildAndItsBody) {
    GameObject& car = box("Car", Vec3(0, 0, 10));
    car.getComponent<Rigidbody>()->setIsKinematic(true);
    // The offset is local to the car, so the roof is at y 3, z 10. The ray at y 3 passes over the
    // car's own box and the one at y 0 passes under the roof, which tells the two shapes of one
    // body apart.
    GameObject& roof = object("Roof", Vec3(0, 3, 0), &car);
    roof.addComponent<BoxCollider>();
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast(Vec3(0, 3, 0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.other(), roof.getComponent<Collider>());
    // The roof has no Rigidbody of its own, so the hit names the one on its parent.
    EXPECT_EQ(hit.rigidbody(), car.getComponent<Rigidbody>());
    ASSERT_TRUE(physics().raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.other(), car.getComponent<Collider>());
}

TEST_F(RaycastTest, DisabledAndDeactivatedCollidersAreNotHitInTheSameFrame) {
    GameObject& near = wall("Near", 10);
    wall("Far", 20);
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast(Vec3(0), Vec3(0, 0, 1), hit));
    // No step runs between this and the next ray, so the change has to reach the query at once.
    near.getComponent<Collider>()->setEnabled(false);
    ASSERT_TRUE(physics().raycast(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.other()->gameObject().name(), "Far");
    // Enabled again before the object is deactivated, so that the last miss can only be due to
    // setActive.
    near.getComponent<Collider>()->setEnabled(true);
    near.setActive(false);
    ASSERT_TRUE(physics().raycast(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.other()->gameObject().name(), "Far");
}

TEST_F(RaycastTest, StaticMeshAndHeightfieldAreHitWhereTheirSurfaceIs) {
    // A ramp of two triangles rising from y 0 at z 0 to y 5 at z 10.
    GameObject& ramp = object("Ramp", Vec3(100, 0, 0));
    // The index order gives normals that point up, towards the ray. The ramp rises half a metre
    // per metre of z, so the ray at z 5 lands at y 2.5.
    ramp.addComponent<MeshCollider>().setMesh({{-5, 0, 0}, {5, 0, 0}, {5, 5, 10}, {-5, 5, 10}},
                                              {0, 2, 1, 0, 3, 2});
    // A 3 by 3 heightfield, 20 by 20 m, centre sample raised to 0.5 of 8 m.
    GameObject& hill = object("Hill", Vec3(-100, 0, 0));
    auto& hf = hill.addComponent<HeightfieldCollider>();
    hf.setResolution(3, 3);
    hf.setSize(Vec3(20, 8, 20));
    // The nine values fill the 3 by 3 grid and are fractions of the 8 m height, so the middle one
    // is 4 m high. Samples are 10 m apart and start at the object's position, which puts the peak
    // at x -90, z 10.
    hf.setHeights({0, 0, 0, 0, 0.5f, 0, 0, 0, 0});
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast(Vec3(100, 50, 5), Vec3(0, -1, 0), hit));
    EXPECT_NEAR(hit.point.y, 2.5f, 1e-3f);
    EXPECT_EQ(hit.other()->gameObject().name(), "Ramp");
    ASSERT_TRUE(physics().raycast(Vec3(-90, 50, 10), Vec3(0, -1, 0), hit));
    EXPECT_NEAR(hit.point.y, 4.f, 1e-3f);
    EXPECT_NEAR(hf.sampleHeight(Vec3(-90, 0, 10)), 4.f, 1e-4f);
    // Halfway from the peak to the edge, where the surface is about 2 m high. The ray and
    // sampleHeight must agree between samples too, not just on one.
    ASSERT_TRUE(physics().raycast(Vec3(-85, 50, 10), Vec3(0, -1, 0), hit));
    EXPECT_NEAR(hit.point.y, hf.sampleHeight(Vec3(-85, 0, 10)), 0.05f);
}

// Axis-aligned rays take a box query, slanted ones the broadphase's ray walk: the two must see
// the same objects. Each target is hit straight down and down a slant ending at the same point.
TEST_F(RaycastTest, StraightAndSlantedRaysHitTheSameObjects) {
    GameObject& ground = object("Ground", Vec3(0, -1, 0));
    ground.addComponent<BoxCollider>().setSize(Vec3(200, 2, 200));
    GameObject& zone = object("Zone", Vec3(10, 0.5f, 0));
    zone.addComponent<BoxCollider>().setSize(Vec3(2, 1, 2));
    zone.getComponent<Collider>()->setIsTrigger(true);
    GameObject& car = box("Car", Vec3(-10, 1, 0));
    car.getComponent<Rigidbody>()->setIsKinematic(true);
    GameObject& roof = object("Roof", Vec3(0, 1, 0), &car);
    roof.addComponent<BoxCollider>();
    GameObject& ramp = object("Ramp", Vec3(0, 0, 30));
    ramp.addComponent<MeshCollider>().setMesh({{-5, 0, 0}, {5, 0, 0}, {5, 5, 10}, {-5, 5, 10}},
                                              {0, 2, 1, 0, 3, 2});
    steps(1);
    struct Case {
        // The point under the target at ground level. The rays start 20 m above it and may run 40
        // m, so they could reach well past the ground.
        Vec3 below;
        QueryTriggers triggers;
        const char* expect;
    };
    // The zone is listed twice: its top is at y 1, and with triggers ignored the same ray goes on
    // to the ground at 0. The roof is fixed a metre above the car's centre, so it is met before
    // the car.
    const Case cases[] = {
        {{0, 0, -20}, QueryTriggers::collide, "Ground"},
        {{10, 0, 0}, QueryTriggers::collide, "Zone"},
        {{10, 0, 0}, QueryTriggers::ignore, "Ground"},
        {{-10, 0, 0}, QueryTriggers::collide, "Roof"},
        {{0, 0, 35}, QueryTriggers::collide, "Ramp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        RaycastHit straight, slanted;
        const Vec3 top = c.below + Vec3(0, 20, 0);
        ASSERT_TRUE(physics().raycast(top, Vec3(0, -1, 0), straight, 40, kDefaultRaycastLayers,
                                      c.triggers));
        EXPECT_EQ(straight.other()->gameObject().name(), c.expect);
        // Starts a little to the side and aims at the point the straight ray found, which is why
        // the straight ray has to be cast first. The direction is not normalised, and no component
        // of it is zero.
        const Vec3 side = top + Vec3(0.3f, 0, 0.2f);
        ASSERT_TRUE(physics().raycast(side, straight.point - side, slanted, 40,
                                      kDefaultRaycastLayers, c.triggers));
        EXPECT_EQ(slanted.other(), straight.other());
        EXPECT_NEAR(glm::distance(slanted.point, straight.point), 0.f, 1e-3f);
    }
}

TEST_F(RaycastTest, BadRaysAndBadShapeDataAreRefusedQuietly) {
    // Stands in the way of each bad ray below, so a false result means the ray was refused and not
    // that there was nothing to hit.
    wall("Brick", 10);
    EXPECT_FALSE(physics().raycast(Vec3(0), Vec3(0)));
    EXPECT_FALSE(physics().raycast(Vec3(std::nanf("")), Vec3(0, 0, 1)));
    EXPECT_FALSE(physics().raycast(Vec3(0), Vec3(0, 0, 1), -1.f));
    GameObject& bad = object("Bad", Vec3(0, 0, 5));
    // Two vertices with an index of 7, which points past them. The heightfield below gets three
    // heights where a 4 by 4 grid needs sixteen.
    bad.addComponent<MeshCollider>().setMesh({{0, 0, 0}, {1, 0, 0}}, {0, 1, 7});
    auto& hf = bad.addComponent<HeightfieldCollider>();
    hf.setResolution(4, 4);
    hf.setHeights({1, 2, 3});
    steps(2);
    RaycastHit hit;
    // Bad stands at z 5, nearer than the brick, so this also shows that neither broken shape takes
    // part in queries.
    ASSERT_TRUE(physics().raycast(Vec3(0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.other()->gameObject().name(), "Brick");
}

// A static collider follows its transform after a step, whichever way its world pose changed:
// through itself, a parent or a grandparent, a new parent, and also when game code read the
// new pose before the step. The wall starts at z 10 (Top / Holder at 8 / Wall at +2).
TEST(StaticColliderFollow, EveryWayThePoseChangesReachesTheBulletObject) {
    // Filled anew for each case's scene, so the moves can be written down before any object
    // exists.
    struct Objects {
        GameObject *top, *holder, *wall, *other;
    };
    struct Case {
        const char* name;
        std::function<void(Objects&)> move;
        // Where the wall's centre should be after the move. The ray meets the face half a metre
        // before it.
        float wallZ;
    };
    // Turns the wall's local offset of +2 into -2, so under a holder at 8 it ends at 6.
    const Quat halfTurn = glm::angleAxis(glm::radians(180.f), Vec3(0, 1, 0));
    // The expected z is the sum along the parents. Moving the wall to -3 under the holder gives 8
    // - 3 = 5, and moving the top gives -3 + 8 + 2 = 7. The new parent stands at 5 and the wall
    // keeps its local +2, which gives 7.
    const Case cases[] = {
        {"own local position",
         [](Objects& o) { o.wall->transform().setLocalPosition(Vec3(0, 0, -3)); }, 5},
        {"own world position", [](Objects& o) { o.wall->transform().setPosition(Vec3(0, 0, 5)); },
         5},
        {"parent moved", [](Objects& o) { o.holder->transform().setLocalPosition(Vec3(0, 0, 3)); },
         5},
        {"parent turned", [&](Objects& o) { o.holder->transform().setLocalRotation(halfTurn); }, 6},
        {"grandparent moved",
         [](Objects& o) { o.top->transform().setLocalPosition(Vec3(0, 0, -3)); }, 7},
        {"new parent", [](Objects& o) { o.wall->setParent(o.other, false); }, 7},
        {"moved, then read by game code",
         [](Objects& o) {
             o.holder->transform().setLocalPosition(Vec3(0, 0, 3));
             // This read falls between the move and the step. A follow that relied on the pose
             // still being unread would leave the wall at 10.
             EXPECT_NEAR(o.wall->transform().position().z, 5, 1e-5f);
         },
         5},
        {"unchanged", [](Objects&) {}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsScene s;
        Objects o;
        o.top = &s.object("Top");
        o.holder = &s.object("Holder", Vec3(0, 0, 8), o.top);
        o.wall = &s.object("Wall", Vec3(0, 0, 2), o.holder);
        o.wall->addComponent<BoxCollider>().setSize(Vec3(4, 4, 1));
        // Has no collider, so it cannot stop the ray although it stands at z 5.
        o.other = &s.object("Other", Vec3(0, 0, 5));
        // Lets the collider settle first, so the move has to be noticed as a change and not picked
        // up when the shape is first added.
        s.steps(2);  // two steps with the pose unchanged
        c.move(o);
        s.steps(1);
        RaycastHit hit;
        ASSERT_TRUE(s.physics().raycast(Vec3(0), Vec3(0, 0, 1), hit));
        EXPECT_EQ(hit.other()->gameObject().name(), "Wall");
        EXPECT_NEAR(hit.distance, c.wallZ - 0.5f, 1e-3f);
    }
}

// The step visits only scenery whose transform moved: a second move after a step is seen too,
// and a moved piece destroyed before the step (its transform listed, then gone) is skipped
// while the scenery around it still follows.
TEST(StaticColliderFollow, MovesAcrossStepsAndDestroyedMoversAreFollowed) {
    PhysicsScene s;
    GameObject& wall = s.object("Wall", Vec3(0, 0, 10));
    wall.addComponent<BoxCollider>().setSize(Vec3(4, 4, 1));
    const auto distance = [&] {
        RaycastHit hit;
        EXPECT_TRUE(s.physics().raycast(Vec3(0), Vec3(0, 0, 1), hit));
        return hit.distance + 0.5f;
    };
    s.steps(2);
    for (float z : {6.f, 8.f, 4.f}) {
        wall.transform().setPosition(Vec3(0, 0, z));
        GameObject& gone = s.object("Gone", Vec3(20, 0, 0));
        gone.addComponent<BoxCollider>();
        s.steps(1);
        gone.transform().setPosition(Vec3(30, 0, 0));
        s.world.destroy(gone);
        s.steps(1);
        EXPECT_NEAR(distance(), z, 1e-3f);
    }
}

// A tagged ray answers exactly what the plain ray and a tag check on its hit would: the
// untagged shade above one pad hides it, a disabled pad is gone, a tagged child of a body
// counts, and a pad beyond the reach is not seen.
TEST_F(RaycastTest, TaggedRayAgreesWithThePlainRayAndATagCheck) {
    ground();
    auto pad = [&](const std::string& name, Vec3 at) -> GameObject& {
        GameObject& p = object(name, at);
        p.addComponent<BoxCollider>().setSize(Vec3(2, 0.2f, 2));
        p.setTag("ParkPoint");
        return p;
    };
    pad("Open", Vec3(0, 0.1f, 0));
    pad("Shaded", Vec3(10, 0.1f, 0));
    object("Shade", Vec3(10, 1.5f, 0)).addComponent<BoxCollider>().setSize(Vec3(3, 0.2f, 3));
    pad("Off", Vec3(20, 0.1f, 0)).getComponent<Collider>()->setEnabled(false);
    GameObject& truck = box("Truck", Vec3(30, 1, 0), Vec3(3, 1, 3));
    truck.getComponent<Rigidbody>()->setIsKinematic(true);
    GameObject& bed = object("Bed", Vec3(0, 0.6f, 0), &truck);
    bed.addComponent<BoxCollider>().setSize(Vec3(2, 0.2f, 2));
    bed.setTag("ParkPoint");
    pad("Deep", Vec3(40, -5, 0));

    struct Case {
        Vec3 from, dir;
        const char* expect;  // the tagged ray's hit, or null
    };
    const Case cases[] = {
        {{0, 2, 0}, {0, -1, 0}, "Open"},
        {{10, 2, 0}, {0, -1, 0}, nullptr},
        {{10, 1.2f, 0}, {0, -1, 0}, "Shaded"},
        {{20, 2, 0}, {0, -1, 0}, nullptr},
        {{30, 3, 0}, {0, -1, 0}, "Bed"},
        {{40, 2, 0}, {0, -1, 0}, nullptr},
        {{5, 2, 0}, {0, -1, 0}, nullptr},
        {{-1.5f, 2, 0}, {1, -1, 0}, "Open"},
        {{8.5f, 2, 0}, {1, -1, 0}, nullptr},
        // Nearly level, as a driver looks ahead: the bed from the side, the shade in the way.
        {{26.5f, 1.6f, 0.3f}, {1, 1e-6f, 0}, "Bed"},
        {{7, 1.5f, 0.2f}, {1, 1e-6f, 0}, nullptr},
        {{26.5f, 2.5f, 0.3f}, {1, 1e-6f, 0}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ray from " << c.from.x << "," << c.from.y);
        RaycastHit plain, tagged;
        bool seen = physics().raycast(c.from, c.dir, plain, 3) && plain.other() &&
                    plain.other()->compareTag("ParkPoint");
        bool got = physics().raycastTagged(c.from, c.dir, "ParkPoint", tagged, 3);
        EXPECT_EQ(got, seen);
        // The box a tagged hit lies in says so.
        const Vec3 to = c.from + glm::normalize(c.dir) * 3.f;
        if (got) {
            EXPECT_TRUE(
                physics().taggedWithin("ParkPoint", glm::min(c.from, to), glm::max(c.from, to)));
        }
        if (!c.expect) {
            EXPECT_FALSE(got);
            continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(tagged.other()->gameObject().name(), c.expect);
        EXPECT_EQ(tagged.other(), plain.other());
        EXPECT_EQ(tagged.point, plain.point);
        EXPECT_EQ(tagged.distance, plain.distance);
    }
    // Nothing tagged in the box beside the pads, nor next to the untagged shade alone.
    EXPECT_FALSE(physics().taggedWithin("ParkPoint", Vec3(4, 0, -1), Vec3(6, 3, 1)));
    EXPECT_FALSE(physics().taggedWithin("ParkPoint", Vec3(8, 1.4f, -1), Vec3(12, 3, 1)));
    EXPECT_TRUE(physics().taggedWithin("ParkPoint", Vec3(8, 0, -1), Vec3(12, 3, 1)));
}

// What carries the tag is looked up once and again after any change: retagging either way,
// colliders coming and going, and a tagged collider riding a body into and out of a ray.
TEST_F(RaycastTest, TaggedRayFollowsTagsAndCollidersAsTheyChange) {
    ground();
    auto plate = [&](const std::string& name, Vec3 at) -> GameObject& {
        GameObject& p = object(name, at);
        p.addComponent<BoxCollider>().setSize(Vec3(2, 0.2f, 2));
        return p;
    };
    GameObject& a = plate("A", Vec3(0, 0.1f, 0));
    a.setTag("ParkPoint");
    GameObject& b = plate("B", Vec3(20, 0.1f, 0));
    GameObject& truck = box("Truck", Vec3(60, 1, 0), Vec3(3, 1, 3));
    truck.getComponent<Rigidbody>()->setIsKinematic(true);
    GameObject& bed = object("Bed", Vec3(0, 1.1f, 0), &truck);
    bed.addComponent<BoxCollider>().setSize(Vec3(2, 0.2f, 2));
    bed.setTag("ParkPoint");
    GameObject& d = object("D", Vec3(20, 0.5f, 0));  // tagged, and a collider only later
    d.setTag("ParkPoint");
    // Set by the fifth step and used by the sixth. The lambdas capture it by reference, so they
    // see the later value.
    GameObject* c = nullptr;

    // Rays straight down at x 0, 20 and 50; what the tagged ray hits at each, or null.
    const float xs[] = {0, 20, 50};
    struct Step {
        std::function<void()> change;
        const char* expect[3];
    };
    // Each step builds on the ones before, so their order matters. A is untagged by the time C
    // goes on top of it, so disabling C leaves nothing tagged at x 0. D has had its tag from the
    // start and is seen only once it gets a collider. B is destroyed in the fourth step and must
    // not be used after it.
    const Step steps[] = {
        {[] {}, {"A", nullptr, nullptr}},
        {[&] { a.setTag("Untagged"); }, {nullptr, nullptr, nullptr}},
        {[&] { b.setTag("ParkPoint"); }, {nullptr, "B", nullptr}},
        {[&] { world.destroy(b); }, {nullptr, nullptr, nullptr}},
        {[&] {
             c = &plate("C", Vec3(0, 0.3f, 0));
             c->setTag("ParkPoint");
         },
         {"C", nullptr, nullptr}},
        {[&] { c->getComponent<Collider>()->setEnabled(false); }, {nullptr, nullptr, nullptr}},
        {[&] { d.addComponent<BoxCollider>().setSize(Vec3(2, 0.2f, 2)); }, {nullptr, "D", nullptr}},
        {[&] { truck.getComponent<Rigidbody>()->MovePosition(Vec3(50, 1, 0)); },
         {nullptr, "D", "Bed"}},
        {[&] { truck.getComponent<Rigidbody>()->MovePosition(Vec3(80, 1, 0)); },
         {nullptr, "D", nullptr}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].change();
        // Needs this-> because the local table steps hides the scene's method. The two steps let a
        // MovePosition take effect before the rays are cast.
        this->steps(2);
        for (size_t k = 0; k < std::size(xs); ++k) {
            SCOPED_TRACE(testing::Message() << "step " << i << ", ray at x " << xs[k]);
            // Starts above the truck's bed, whose top is at y 2.2, and with a reach of 5 gets
            // below the ground.
            const Vec3 from(xs[k], 4, 0), down(0, -1, 0);
            RaycastHit plain, tagged;
            const bool seen = physics().raycast(from, down, plain, 5) && plain.other() &&
                              plain.other()->compareTag("ParkPoint");
            const bool got = physics().raycastTagged(from, down, "ParkPoint", tagged, 5);
            EXPECT_EQ(got, seen);
            // Checked against the table as well, since both rays could agree and still be wrong.
            // Stopping here also keeps a null name out of the comparison below.
            ASSERT_EQ(got, steps[i].expect[k] != nullptr);
            if (got) {
                EXPECT_EQ(tagged.other()->gameObject().name(), steps[i].expect[k]);
            }
        }
    }
}

}  // namespace
}  // namespace hp
