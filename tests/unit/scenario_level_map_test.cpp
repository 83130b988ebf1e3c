// Level maps: footprints from the scene's renderers, drawn lowest first with north up, the
// driven line over them.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "engine/core/world.hpp"
#include "engine/media/mesh.hpp"
#include "engine/media/renderer.hpp"
#include "engine/scenario/level_map.hpp"

namespace hp {
namespace {

Material& material(World& world, Color c) {
    auto& m = static_cast<Material&>(world.activeScene().addAsset(std::make_unique<Material>()));
    m.color = c;
    return m;
}

GameObject& block(World& world, const char* name, Vec3 at, Vec3 scale, Material& m,
                  PrimitiveType type = PrimitiveType::box) {
    GameObject& o = world.createObject(name);
    o.transform().setPosition(at);
    o.transform().setLocalScale(scale);
    o.addComponent<MeshFilter>().primitive = type;
    o.addComponent<MeshRenderer>().materials = {Ref<Material>(m)};
    return o;
}

std::array<uint8_t, 3> pixel(const MapPicture& p, int x, int y) {
    const uint8_t* c = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
    return {c[0], c[1], c[2]};
}

TEST(LevelMap, FootprintsFollowTheTransformAndSkipWhatIsNotDrawn) {
    World world;
    Material& grey = material(world, {0.5f, 0.5f, 0.5f, 1});
    GameObject& wall = block(world, "Wall", {10, 1, 0}, {2, 2, 6}, grey);
    wall.transform().setEulerAngles({0, 90, 0});  // now 6 m along x, 2 m along z
    block(world, "Hidden", {0, 0, 0}, {1, 1, 1}, grey).setActive(false);
    block(world, "Pole", {0, 2, 0}, {1, 4, 1}, grey, PrimitiveType::cylinder)
        .getComponent<MeshRenderer>()
        ->setEnabled(false);
    const std::vector<MapShape> shapes = mapShapes(world);
    ASSERT_EQ(shapes.size(), 1u);
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (Vec2 p : shapes[0].outline) lo = glm::min(lo, p), hi = glm::max(hi, p);
    EXPECT_NEAR(lo.x, 7, 1e-3);
    EXPECT_NEAR(hi.x, 13, 1e-3);
    EXPECT_NEAR(lo.y, -1, 1e-3);
    EXPECT_NEAR(hi.y, 1, 1e-3);
    EXPECT_NEAR(shapes[0].top, 2, 1e-3);
}

TEST(LevelMap, HigherShapesCoverLowerOnesNorthIsUpAndTheTrackIsDrawnLast) {
    World world;
    Material& lane = material(world, {0, 0, 1, 1});
    Material& deck = material(world, {1, 0, 0, 1});
    // Listed high first: the map still lays the lane first.
    block(world, "Deck", {0, 1, 5}, {4, 0.2f, 4}, deck);
    block(world, "Lane", {0, 0, 5}, {6, 0.02f, 30}, lane, PrimitiveType::plane);
    LevelPlan plan{mapShapes(world), {{0, 0, -5}, {0, 0, 15}}, {{-2, 0, -5}, {-2, 0, 15}}, true};
    const MapPicture p = drawLevelMap(plan, 4, 1000);
    // Frame: x -14..12, z -17..27 at 4 px/m; world (x, z) is pixel (4(x+14), 4(27-z)).
    ASSERT_EQ(p.width, 104);
    ASSERT_EQ(p.height, 176);
    const auto deckPx = pixel(p, 56, 4 * (27 - 5));
    EXPECT_GT(deckPx[0], 200);
    EXPECT_EQ(deckPx[2], 0);
    // The lane north of the deck is up the picture, south of it down.
    EXPECT_EQ(pixel(p, 64, 4 * (27 - 12))[2], 255);
    EXPECT_EQ(pixel(p, 64, 4 * (27 - 0))[2], 255);
    // The driven line runs over the lane at x = -2.
    const auto track = pixel(p, 48, 4 * (27 - 10));
    EXPECT_GT(track[0], 200);
    EXPECT_LT(track[1], 60);
}

TEST(LevelMap, ContactSheetPlacesTilesInRowsWithTheirNumbers) {
    MapPicture tile;
    tile.width = tile.height = 50;
    tile.rgba.assign(50 * 50 * 4, 200);
    const MapPicture sheet = contactSheet({tile, tile, tile}, 2, 1);
    EXPECT_EQ(sheet.width, 2 * 54 + 4);
    EXPECT_EQ(sheet.height, 2 * 54 + 4);
    // The third tile starts the second row; the empty fourth cell stays background.
    EXPECT_EQ(pixel(sheet, 4 + 40, 58 + 40)[0], 200);
    EXPECT_EQ(pixel(sheet, 58 + 40, 58 + 40)[0], 40);
    // A label's digit is white on black in the tile's top-left corner.
    EXPECT_EQ(pixel(sheet, 4 + 1, 4 + 1)[0], 0);
}

}  // namespace
}  // namespace hp
