// Menus: the off-road environment, the consent screen's picture locations and files, and the
// menu scene contracts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/world.hpp"
#include "engine/media/render_settings.hpp"
#include "engine/media/renderer.hpp"
#include "engine/scene/scene_check.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/image.hpp"
#include "game/menu/consent.hpp"
#include "game/menu/material_inv.hpp"
#include "scene_test_util.hpp"

namespace hp::test {
namespace {

namespace fs = std::filesystem;

// Checks menu code in three ways: a component is wired up by hand in a small world and switched
// on, plain functions are fed tables of good and bad input, and a broken scene file is put through
// the scene checker. In the first, a look is stored, materials are made with this helper, and
// activating the object restyles them. The helper hands each material to the active scene, which
// owns it, so the returned reference must not outlive that world. The other tests share no state
// with it.
Material& material(World& world, const std::string& name, Color c) {
    auto m = std::make_unique<Material>();
    m->setName(name);
    m->color = c;
    return static_cast<Material&>(world.activeScene().addAsset(std::move(m)));
}

TEST(MaterialInv, TheChosenEnvironmentRestylesGroundTrackRocksAndSky) {
    const Color sceneGround{0.3f, 0.3f, 0.3f, 1}, sceneRock{0.4f, 0.4f, 0.4f, 1},
        sceneTrack{0.2f, 0.2f, 0.2f, 1};
    const struct {
        int32_t look;
        // Look n expects the material made at index n - 1 in the loop below: look 2 gives ground
        // 0.92, rock 0.82, sky 0.72 and track 0.62. Looks 0 and 7 match no environment.
        float ground, rock, sky, track;  // red channel of the look expected; 0: the scene's own
    } cases[] = {{1, 0.91f, 0.81f, 0.71f, 0.61f},
                 {2, 0.92f, 0.82f, 0.72f, 0.62f},
                 {3, 0.93f, 0.83f, 0.73f, 0.63f},
                 {7, 0, 0, 0, 0},
                 {0, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        // A new world for each case, because activation changes the ground, rock and track
        // materials and the sky.
        World world;
        world.store().setInt("modeselect", c.look);
        Material& ground = material(world, "ground", sceneGround);
        ground.shader = "Flat";
        Material& rock = material(world, "rock", sceneRock);
        Material& track = material(world, "track", sceneTrack);
        track.texture = "ground/asphalt";
        GameObject& o = world.createObject("Environment");
        // Kept inactive while the component is added and its fields are filled. The component does
        // its work when the object is switched on, so activating it earlier would run it with
        // empty references.
        o.setActive(false);
        auto& inv = o.addComponent<game::Material_Inv>();
        inv.material = Ref<Material>(&ground);
        inv.Rock = Ref<Material>(&rock);
        // The order snow, forest, desert matches looks 1, 2 and 3, and the skybox and Tracks lists
        // are filled in the same order.
        Ref<Material>* looks[] = {&inv.Snow, &inv.Forest, &inv.Desert};
        Ref<Material>* rocks[] = {&inv.SnowR, &inv.ForestR, &inv.DesertR};
        for (int i = 0; i < 3; ++i) {
            *looks[i] = Ref<Material>(&material(world, "g", {0.91f + 0.01f * i, 0, 0, 1}));
            *rocks[i] = Ref<Material>(&material(world, "r", {0.81f + 0.01f * i, 0, 0, 1}));
            inv.skybox.push_back(
                Ref<Material>(&material(world, "s", {0.71f + 0.01f * i, 0, 0, 1})));
            Material& t = material(world, "t", {0.61f + 0.01f * i, 0, 0, 1});
            t.texture = i == 0 ? "ground/packedsnow" : "ground/dirt";
            inv.Tracks.push_back(Ref<Material>(&t));
        }
        inv.track = Ref<Material>(&track);
        Material& shader = material(world, "shader", {});
        // The ground starts as Flat and must end up with this shader name, which is how the test
        // sees that mat was applied.
        shader.shader = "Terrain";
        inv.mat = Ref<Material>(&shader);
        o.setActive(true);
        const Material* sky = RenderSettings::of(world).skybox.tryGet();
        // With no matching environment everything must stay as the scene had it, and no sky may be
        // set.
        if (c.ground == 0) {
            EXPECT_EQ(ground.color, sceneGround);
            EXPECT_EQ(ground.shader, "Flat");
            EXPECT_EQ(rock.color, sceneRock);
            EXPECT_EQ(track.color, sceneTrack);
            EXPECT_EQ(sky, nullptr);
            continue;
        }
        // The track takes its environment's colour and surface, never the scene's own.
        EXPECT_FLOAT_EQ(track.color.r, c.track);
        EXPECT_EQ(track.texture, c.look == 1 ? "ground/packedsnow" : "ground/dirt");
        EXPECT_FLOAT_EQ(ground.color.r, c.ground);
        EXPECT_EQ(ground.shader, "Terrain");
        EXPECT_FLOAT_EQ(rock.color.r, c.rock);
        ASSERT_NE(sky, nullptr);
        EXPECT_FLOAT_EQ(sky->color.r, c.sky);
        EXPECT_FLOAT_EQ(RenderSettings::of(world).skyColor({0, 0, 1, 1}).r, c.sky);
    }
}

TEST(ConsentPictures, OnlyPlainIdentifiersBecomePartOfAPath) {
    // An empty id is accepted. A single dot inside a name passes, but two in a row are refused
    // even between letters, and so are separators, spaces, percent signs and non-ASCII bytes.
    const struct {
        const char* id;
        bool safe;
    } cases[] = {{"", true},     {"abc", true},     {"Game-2_b.v1", true}, {"../x", false},
                 {"a/b", false}, {"a\\b", false},   {"..", false},         {"a..b", false},
                 {"x y", false}, {"%2e%2e", false}, {"caf\xc3\xa9", false}};
    for (const auto& c : cases) EXPECT_EQ(game::safeGameId(c.id), c.safe) << c.id;
}

TEST(ConsentPictures, PictureSizeComesFromTheHeader) {
    std::ifstream in(fs::path(HP_TEST_DATA_DIR) / "../../assets/streaming/haulparkConsentS1.jpg",
                     std::ios::binary);
    // Reads the whole file; the empty braces make the end-of-stream iterator. Binary mode keeps
    // the bytes free of line-ending translation.
    const std::string jpeg((std::istreambuf_iterator<char>(in)), {});
    int32_t w = 0, h = 0;
    ASSERT_TRUE(pictureSize(jpeg, w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // The length of 24 must be given because the literal contains zero bytes and would otherwise
    // end at the first one. It stops right after the width and height, so the header alone has to
    // be enough.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x02\0\0\0\x01\x00", 24);
    ASSERT_TRUE(pictureSize(png, w, h));
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 256);
    // Nothing at all, plain text, a real JPEG cut off after 40 bytes and a bare JPEG opening must
    // each be refused, not read past their end.
    for (std::string bad : {std::string(), std::string("not a picture"), jpeg.substr(0, 40),
                            std::string("\xff\xd8\xff\x01\x00\x00", 6)})
        EXPECT_FALSE(pictureSize(bad, w, h)) << bad.size();
}

TEST(MenuSceneContracts, BrokenSelectionSceneIsReportedBeforePlay) {
    const auto problems =
        checkSceneFile(fs::path(HP_TEST_DATA_DIR) / "menu_contract" / "G160_Selection.scene.json");
    // All problems are joined into one text and each expected part is searched for in it, so their
    // order does not matter and further problems do not fail the test.
    const std::string all = problemText(problems);
    for (const char* expected : {
             "needs a Home_160 component",
             "needs a modeanimator component",
             "modeselction.mode3: not set",
             "/Canvas/Plain: modeselction.mode2: needs a Button component",
             "SliderMenu.Slide_Locks: has 2 entries, a level list needs at least 19",
             "SliderMenu.HorizontalScrollbar: not set",
         })
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
}

}  // namespace
}  // namespace hp::test
