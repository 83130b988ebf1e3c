// The cached world pose refreshes only the stale part of a chain: whatever is changed and read
// in whatever order, every read must give the bits a plain walk down the chain gives.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.hpp"

namespace hp {
namespace {

// linear is kept beside rot and scale because a stretched parent above a turned child gives shear,
// which a quaternion and three factors cannot hold.
struct Pose {
    Vec3 pos{0};
    Quat rot = identityQuat();
    Vec3 scale{1};
    glm::mat3 linear{1};
};

// The world pose worked out from the local poses alone, with the same operations as the cache.
Pose plainPose(const Transform& t) {
    // Scaling the columns of the rotation matrix gives rotation times scale, so a point is scaled
    // along the object's own axes before it is turned.
    glm::mat3 local = glm::mat3_cast(t.localRotation());
    local[0] *= t.localScale().x;
    local[1] *= t.localScale().y;
    local[2] *= t.localScale().z;
    const Transform* p = t.parent();
    // A root hands back its local values untouched. Combining them with an identity parent could
    // change bits, since 0 + -0 gives +0.
    if (!p) return {t.localPosition(), t.localRotation(), t.localScale(), local};
    const Pose pw = plainPose(*p);
    // Floating-point results depend on grouping, so each level applies its own local value to the
    // parent's finished result, from the root down.
    return {pw.pos + pw.linear * t.localPosition(), pw.rot * t.localRotation(),
            pw.scale * t.localScale(), pw.linear * local};
}

// Compares bytes, so 0 and -0 differ although == calls them equal, and a NaN matches the same NaN.
// T must have no padding, whose bytes could differ between equal values.
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

enum class Reads { positionFirst, rotationFirst, leafPositionOnly, leafRotationOnly, inverseFirst };

const Vec3 worldProbe{-4.2f, 0.8f, 13.5f};

// Members initialise in declaration order, so world has to come first and all last. a, b and c
// form one chain; other is a second root, used as the target for reparenting.
struct Chain {
    World world;
    GameObject& a = world.createObject("a");
    GameObject& b = a.addChild("b");
    GameObject& c = b.addChild("c");
    GameObject& other = world.createObject("other");
    std::vector<GameObject*> all{&a, &b, &c, &other};

    // The results are dropped. What counts is which read comes first after a change, since that
    // decides what is refreshed before expectPlain reads everything.
    void read(Reads how) {
        const Vec3 probe{0.3f, -1.7f, 2.1f};
        switch (how) {
            case Reads::positionFirst:
                for (GameObject* o : all) (void)o->transform().transformPoint(probe);
                for (GameObject* o : all) (void)o->transform().rotation();
                break;
            case Reads::rotationFirst:
                for (GameObject* o : all) (void)o->transform().lossyScale();
                for (GameObject* o : all) (void)o->transform().position();
                break;
            case Reads::leafPositionOnly:
                (void)c.transform().position();
                break;
            case Reads::leafRotationOnly:
                (void)c.transform().rotation();
                break;
            case Reads::inverseFirst:
                for (GameObject* o : all) (void)o->transform().inverseTransformPoint(worldProbe);
                break;
        }
    }

    void expectPlain(const std::string& step) {
        const Vec3 probe{0.3f, -1.7f, 2.1f};
        for (GameObject* o : all) {
            const Transform& t = o->transform();
            const Pose want = plainPose(t);
            SCOPED_TRACE(step + " " + o->name());
            EXPECT_TRUE(sameBits(t.position(), want.pos));
            EXPECT_TRUE(sameBits(t.rotation(), want.rot));
            EXPECT_TRUE(sameBits(t.lossyScale(), want.scale));
            EXPECT_TRUE(sameBits(t.transformPoint(probe), want.pos + want.linear * probe));
            // A zero scale anywhere in the chain makes the determinant 0 and leaves no inverse, so
            // just this check is skipped; the four above still apply.
            if (std::abs(glm::determinant(want.linear)) > 1e-12f) {
                const Vec3 back = glm::inverse(want.linear) * (worldProbe - want.pos);
                EXPECT_TRUE(sameBits(t.inverseTransformPoint(worldProbe), back));
            }
        }
    }
};

TEST(TransformCache, EveryReadOrderMatchesThePlainWalk) {
    using Step = std::pair<const char*, std::function<void(Chain&)>>;
    // Each step acts on the state the earlier ones left, so moving or removing one changes what
    // the later ones test.
    const std::vector<Step> steps = {
        {"leaf position",
         [](Chain& k) {
             k.c.transform().setLocalPosition({0, 0, 1});
         }},
        {"root position",
         [](Chain& k) {
             k.a.transform().setLocalPosition({5, 0.5f, 0});
         }},
        {"middle rotation",
         [](Chain& k) {
             k.b.transform().setLocalEulerAngles({10, 90, -20});
         }},
        {"root rotation",
         [](Chain& k) {
             k.a.transform().rotate({0, -33, 7});
         }},
        {"middle scale",
         [](Chain& k) {
             k.b.transform().setLocalScale({2, 1, 0.5f});
         }},
        {"leaf rotation",
         [](Chain& k) {
             k.c.transform().setLocalEulerAngles({0, 45, 0});
         }},
        {"leaf world position",
         [](Chain& k) {
             // The world position has to become a local one through b and a. The check walks down
             // from that local value; it does not compare with 1, 2, 3 itself.
             k.c.transform().setPosition({1, 2, 3});
         }},
        {"reparent keeping local",
         [](Chain& k) {
             k.other.transform().setLocalPosition({0, 10, 0});
             // No local value of c changes here, yet its world pose must go stale because it now
             // hangs under another parent.
             k.c.setParent(&k.other, false);
         }},
        {"old chain moves",
         [](Chain& k) {
             // c is under other by now, so this has to move b and leave c alone.
             k.a.transform().setLocalPosition({100, 0, 0});
         }},
        {"new parent turns",
         [](Chain& k) {
             k.other.transform().setLocalEulerAngles({0, 0, 30});
         }},
        {"reparent keeping world", [](Chain& k) { k.c.setParent(&k.b, true); }},
        {"grandparent scale",
         [](Chain& k) {
             k.a.transform().setLocalScale({1, 3, 1});
         }},
        // Exact zeros and signed zeros in the matrices, where the order of the sums shows.
        {"middle half turn", [](Chain& k) { k.b.transform().setLocalRotation(Quat(0, 0, 1, 0)); }},
        {"mirroring root scale",
         [](Chain& k) {
             // Two axes are negative, so the determinant of this scale is -1 * 2 * -0.5 = 1. The
             // signs show in the matrix columns and in the world scale.
             k.a.transform().setLocalScale({-1, 2, -0.5f});
         }},
        {"leaf at signed zeros",
         [](Chain& k) {
             k.c.transform().setLocalPosition({-0.f, -0.f, 3});
         }},
        {"middle flattened",
         [](Chain& k) {
             // Flattens b and c, which is under b again, so the inverse check is left out for
             // those two and still runs for a and other.
             k.b.transform().setLocalScale({1, 0, 1});
         }},
        {"middle restored",
         [](Chain& k) {
             // The flattened matrix has lost its y direction, so the new pose can only come from
             // the local values.
             k.b.transform().setLocalScale({1, 1, 2});
         }},
        {"root turns back", [](Chain& k) { k.a.transform().setLocalRotation(identityQuat()); }},
    };
    for (Reads how : {Reads::positionFirst, Reads::rotationFirst, Reads::leafPositionOnly,
                      Reads::leafRotationOnly, Reads::inverseFirst}) {
        // A new chain for each read order, so that all orders go through the same states.
        Chain k;
        for (const auto& [name, apply] : steps) {
            apply(k);
            k.read(how);
            k.expectPlain(std::string(name) + " / reads " + std::to_string(int(how)));
        }
    }
}

// A pose going stale bumps the count once, whatever was read since the last change.
TEST(TransformCache, StaleCountMovesOnlyAfterARead) {
    World world;
    GameObject& p = world.createObject("p");
    GameObject& c = p.addChild("c");
    // Counts are compared with this starting value, so bumps made while the objects were created
    // do not matter. The parent is moved and the child's count is watched, which also tests that
    // staleness travels down.
    const uint32_t start = c.transform().staleCount();
    (void)c.transform().position();
    p.transform().setLocalPosition({1, 0, 0});
    p.transform().setLocalPosition({2, 0, 0});  // nothing read in between: stale already
    EXPECT_EQ(c.transform().staleCount(), start + 1);
    (void)c.transform().rotation();
    // A rotation read alone was enough to make this change count again, though the position was
    // not read since the last bump.
    p.transform().setLocalPosition({3, 0, 0});
    EXPECT_EQ(c.transform().staleCount(), start + 2);
    (void)c.transform().position();
    EXPECT_EQ(c.transform().position().x, 3);
}

}  // namespace
}  // namespace hp
