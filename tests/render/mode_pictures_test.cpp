// The mode buttons' pictures: the studio framing keeps the models in view, the rasteriser draws
// them opaque on a clear background and blends see-through parts, and the built studio scene
// gives the same pictures every time.
#include <gtest/gtest.h>

#include <array>

#include "engine/core/scene.hpp"
#include "engine/core/world.hpp"
#include "engine/render/primitives.hpp"
#include "engine/scene/scene_file.hpp"
#include "tools/modepics/raster.hpp"

namespace hp::test {
namespace {

// A box of `size` at `at`, in one colour.
void addBox(modepics::Model& m, Vec3 at, Vec3 size, glm::vec4 color, bool framed = true) {
    const MeshData box = buildPrimitive(PrimitiveType::box);
    for (size_t i = 0; i + 2 < box.indices.size(); i += 3) {
        modepics::Triangle t{};
        for (int k = 0; k < 3; ++k) {
            const RenderVertex& v = box.vertices[box.indices[i + k]];
            t.c[k].position = at + Vec3(v.position[0], v.position[1], v.position[2]) * size;
            t.c[k].normal = {v.normal[0], v.normal[1], v.normal[2]};
        }
        t.color = color;
        t.framed = framed;
        m.triangles.push_back(t);
    }
}

Quat view(float yaw, float pitch) {
    return glm::quat(glm::radians(Vec3(pitch, yaw, 0)));
}

TEST(ModePictures, FramingShowsEveryFramedCornerAndUsesTheRoom) {
    // A long truck-like box off the origin, on a floor far wider than the picture.
    modepics::Model m;
    addBox(m, {3, 1, 8}, {2.5f, 3, 20}, {1, 0, 0, 1});
    addBox(m, {0, -0.05f, 0}, {60, 0.1f, 60}, {0.2f, 0.2f, 0.2f, 1}, false);
    const struct {
        float yaw, pitch, fov, aspect;
    } views[] = {{215, 30, 30, 4.f / 3}, {0, 10, 30, 4.f / 3}, {90, 45, 50, 1}, {300, 20, 20, 2}};
    for (const auto& v : views) {
        SCOPED_TRACE(testing::Message() << "yaw " << v.yaw << " pitch " << v.pitch);
        const modepics::Eye eye = modepics::fit({view(v.yaw, v.pitch), v.fov, v.aspect}, m);
        float widest = 0;
        for (const modepics::Triangle& t : m.triangles)
            for (const modepics::Corner& c : t.c) {
                const glm::vec4 clip = eye.viewProj * glm::vec4(c.position, 1);
                if (!t.framed) continue;
                ASSERT_GT(clip.w, 0);
                const float x = clip.x / clip.w, y = clip.y / clip.w;
                EXPECT_LE(std::abs(x), 1.f);
                EXPECT_LE(std::abs(y), 1.f);
                widest = std::max({widest, std::abs(x), std::abs(y)});
            }
        EXPECT_GT(widest, 0.7f) << "the model is framed with room to spare";
    }
}

TEST(ModePictures, OpaqueOnClearAndSeeThroughBlends) {
    modepics::Model m;
    addBox(m, {0, 0, 0}, {1, 1, 1}, {0.9f, 0.1f, 0.1f, 1});
    // A see-through blue pane in front of the left half, unframed so the box sets the view.
    addBox(m, {-0.5f, 0, -1.2f}, {1, 3, 0.02f}, {0.1f, 0.1f, 0.9f, 0.5f}, false);
    const modepics::Eye eye = modepics::fit({view(0, 0), 30, 1}, m);
    modepics::Canvas canvas(64, 64);
    modepics::render(m, eye, glm::normalize(Vec3(0.3f, -1, 0.5f)), canvas);
    const std::vector<uint8_t> rgba = canvas.downsample(2);
    const auto at = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * 32 + x) * 4]; };
    EXPECT_EQ(at(31, 0)[3], 0) << "the background stays clear";
    const uint8_t* right = at(24, 16);
    EXPECT_EQ(right[3], 255);
    EXPECT_GT(right[0], 3 * right[2]) << "the box's red, lit";
    const uint8_t* left = at(8, 16);
    EXPECT_EQ(left[3], 255);
    EXPECT_GT(left[2], right[2] + 40) << "the pane's blue over the red";
    EXPECT_GT(left[0], 30) << "the red still shows through";
}

TEST(ModePictures, TheStudioScenePicturesAreTheSameEveryTime) {
    World world;
    Scene& scene = world.replaceActiveScene("ModeStudio", -1);
    ASSERT_TRUE(readSceneFile(world, scene, HP_STUDIO_SCENE).ok);
    world.activateScene(scene);
    int pictures = 0;
    for (const auto& root : scene.roots()) {
        if (root->children().empty()) continue;  // the sun
        SCOPED_TRACE(root->name());
        std::array<std::vector<uint8_t>, 2> runs;
        for (auto& out : runs) {
            const modepics::Model m = modepics::gather(*root);
            ASSERT_FALSE(m.triangles.empty());
            modepics::Canvas canvas(96, 72);
            modepics::render(m, modepics::fit({view(215, 30), 30, 4.f / 3}, m), Vec3(0, -1, 0),
                             canvas);
            out = canvas.downsample(1);
        }
        EXPECT_EQ(runs[0], runs[1]);
        ++pictures;
    }
    EXPECT_EQ(pictures, 7);
}

}  // namespace
}  // namespace hp::test
