// Render-side state: active camera choice, mesh data checks, shared materials.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/media/camera.hpp"
#include "engine/media/mesh.hpp"
#include "engine/media/renderer.hpp"
#include "engine/reflect/registry.hpp"

namespace hp {
namespace {

// Builds a new World or Mesh for its cases and checks which camera is picked, which mesh data is
// accepted and who sees a change to a shared asset. Mesh setters answer with an error text, empty
// when the data is accepted, and a refusal must leave both the arrays and the version as they
// were. A Ref points several components at one asset, so an edit through one shows in the others;
// ownMesh() gives a filter its own copy instead.
struct Cam {
    const char* name;
    float depth;
    bool enabled = true, active = true;
};

// Cameras are created in the listed order, which is the scene order that settles a tie in depth.
struct CameraCase {
    const char* what;
    std::vector<Cam> cameras;
    const char* want;  // null: none
};

TEST(MediaCamera, ActiveCameraIsTheHighestDepthEnabledOne) {
    const std::vector<CameraCase> cases = {
        {"highest depth", {{"a", 0}, {"b", 1}, {"c", -1}}, "b"},
        {"disabled skipped", {{"a", 0}, {"b", 1, false}}, "a"},
        {"inactive skipped", {{"a", 0}, {"b", 1, true, false}}, "a"},
        {"tie: first in scene order", {{"a", 2}, {"b", 2}}, "a"},
        {"none usable", {{"a", 0, false}}, nullptr},
        {"no cameras", {}, nullptr},
    };
    for (const CameraCase& c : cases) {
        // A new World for each case, so cameras from the one before can't be picked.
        World world;
        for (const Cam& cam : c.cameras) {
            GameObject& o = world.createObject(cam.name);
            auto& camera = o.addComponent<Camera>();
            camera.depth = cam.depth;
            camera.setEnabled(cam.enabled);
            o.setActive(cam.active);
        }
        Camera* got = Camera::active(world);
        if (!c.want) {
            EXPECT_EQ(got, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(got, nullptr) << c.what;
        EXPECT_EQ(got->gameObject().name(), c.want) << c.what;
    }
}

TEST(MediaCamera, MainIsTheTaggedOne) {
    World world;
    // Depth 5 would win as the active camera, so this shows that main() goes by the tag and not by
    // depth.
    world.createObject("Overlay").addComponent<Camera>().depth = 5;
    GameObject& m = world.createObject("Main");
    m.setTag("MainCamera");
    auto& main = m.addComponent<Camera>();
    EXPECT_EQ(Camera::main(world), &main);
    main.setEnabled(false);
    // No fallback to the overlay: a tagged camera that is disabled leaves no main camera at all.
    EXPECT_EQ(Camera::main(world), nullptr);
}

// The error is matched as a part of the message, so a row needs only the telling words. The first
// row also shows that colors may be left empty.
struct MeshCase {
    const char* what;
    std::vector<Vec3> positions;
    std::vector<int32_t> indices;
    std::vector<Color> colors;
    const char* error;  // null: accepted
};

TEST(MediaMesh, DataThatDoesNotFitIsRefusedAndLeavesTheMeshAsItWas) {
    const std::vector<Vec3> tri = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const std::vector<MeshCase> cases = {
        {"triangle", tri, {0, 1, 2}, {}, nullptr},
        {"with colours", tri, {0, 2, 1}, {{1, 0, 0, 0.5f}, {}, {}}, nullptr},
        {"index past the end", tri, {0, 1, 3}, {}, "indices[2] = 3 is out of range (3 positions)"},
        {"negative index", tri, {0, -1, 2}, {}, "indices[1] = -1"},
        {"partial triangle", tri, {0, 1}, {}, "not a whole number of triangles"},
        {"colour count", tri, {0, 1, 2}, {{}, {}}, "2 colors for 3 positions"},
        {"NaN point", {{0, 0, 0}, {NAN, 0, 0}, {0, 0, 1}}, {0, 1, 2}, {}, "positions[1]"},
    };
    for (const MeshCase& c : cases) {
        Mesh mesh;
        // A lone point without indices is valid data. It gives each refused case a known state to
        // keep and a version to compare with.
        ASSERT_TRUE(mesh.setData({{5, 5, 5}}, {}).empty());
        uint64_t before = mesh.version();
        std::string e = mesh.setData(c.positions, c.indices, c.colors);
        if (!c.error) {
            EXPECT_EQ(e, "") << c.what;
            EXPECT_EQ(mesh.positions(), c.positions) << c.what;
            EXPECT_GT(mesh.version(), before) << c.what << ": the renderer must re-upload";
            continue;
        }
        EXPECT_NE(e.find(c.error), std::string::npos) << c.what << ": " << e;
        EXPECT_EQ(mesh.positions(), std::vector<Vec3>{Vec3(5, 5, 5)}) << c.what;
        EXPECT_EQ(mesh.version(), before) << c.what;
    }
}

TEST(MediaMesh, PartsAreCheckedAgainstEachOther) {
    World world;
    Mesh& mesh = static_cast<Mesh&>(world.activeScene().addAsset(std::make_unique<Mesh>()));
    mesh.setName("skid");
    ASSERT_TRUE(mesh.setData({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2}).empty());
    // One position would leave indices 1 and 2 pointing past the end, so the check runs against
    // the parts already held, not only the new ones.
    EXPECT_FALSE(mesh.setPositions({{0, 0, 0}}).empty()) << "would orphan the indices";
    EXPECT_TRUE(mesh.setIndices({2, 1, 0}).empty());
    // Scene data goes through the registry, which logs the refusal with the asset's name.
    log::Capture capture;
    const FieldInfo* f = Registry::global().find("Mesh")->field("indices");
    // The result is dropped because the refusal is read from the log; index 9 does not fit three
    // positions, so the earlier 2, 1, 0 stay.
    f->set(mesh, Value(Value::List{Value(int32_t(0)), Value(int32_t(1)), Value(int32_t(9))}));
    EXPECT_TRUE(capture.contains("$skid: Mesh.indices: indices[2] = 9"));
    EXPECT_EQ(mesh.indices(), (std::vector<int32_t>{2, 1, 0}));
}

TEST(MediaMesh, OwnMeshIsAPrivateCopyOfTheSharedOne) {
    World world;
    auto& shared = static_cast<Mesh&>(world.activeScene().addAsset(std::make_unique<Mesh>()));
    shared.primitive = PrimitiveType::wedge;
    ASSERT_TRUE(shared.setData({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}).empty());
    auto& a = world.createObject("A").addComponent<MeshFilter>();
    auto& b = world.createObject("B").addComponent<MeshFilter>();
    a.mesh = Ref<Mesh>(shared);
    b.mesh = Ref<Mesh>(shared);
    // The filter takes its shape from the mesh it refers to while it has one.
    EXPECT_EQ(b.shape(), PrimitiveType::wedge);

    Mesh& own = a.ownMesh();
    EXPECT_NE(&own, &shared);
    EXPECT_EQ(&a.ownMesh(), &own) << "made once";
    EXPECT_EQ(own.indices(), shared.indices());
    // Emptying the copy would empty the shared mesh too if they used the same arrays.
    own.clear();
    EXPECT_EQ(shared.indices().size(), 3u) << "the shared mesh is untouched";
    EXPECT_EQ(b.sharedMesh(), &shared);
    EXPECT_EQ(world.activeScene().asset(own.name()), &own) << "lives with the scene";

    b.mesh.reset();
    EXPECT_EQ(b.shape(), PrimitiveType::box) << "falls back to its own primitive";
}

TEST(MediaMaterial, CopyPropertiesKeepsTheShaderAndSharedUseSeesChanges) {
    World world;
    auto& paint =
        static_cast<Material&>(world.activeScene().addAsset(std::make_unique<Material>()));
    Material red;
    red.color = {1, 0, 0, 1};
    red.texture = "cars/red.png";
    red.emission = {0.2f, 0, 0, 1};
    red.shader = "Unlit";
    paint.copyPropertiesFrom(red);
    EXPECT_EQ(paint.color, red.color);
    EXPECT_EQ(paint.texture, red.texture);
    EXPECT_EQ(paint.emission, red.emission);
    // "Unlit" is not taken over: the target keeps the shader it started with.
    EXPECT_EQ(paint.shader, "Standard");

    auto& r1 = world.createObject("Car1").addComponent<MeshRenderer>();
    auto& r2 = world.createObject("Car2").addComponent<MeshRenderer>();
    EXPECT_EQ(r1.material(), nullptr);
    r1.materials = {Ref<Material>(paint)};
    r2.materials = {Ref<Material>(paint)};
    // material() hands back the shared asset itself, not a copy, so this recolours paint for both
    // cars.
    r1.material()->color = {0, 0, 1, 1};
    EXPECT_EQ(r2.material()->color, (Color{0, 0, 1, 1}));
}

}  // namespace
}  // namespace hp
