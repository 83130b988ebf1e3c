// The window's drawing, offscreen on software GL: sky, lit and unlit surfaces, culling of each
// primitive, translucency, shadows, UI colours, fills and text, and the screenshot path. Skips
// when no GL 3.3 context can be made.
#include <gtest/gtest.h>

#include <SDL.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/media/renderer.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/game_view.hpp"
#include "engine/render/scene_renderer.hpp"
#include "engine/render/textures.hpp"
#include "engine/render/window.hpp"
#include "engine/render/window_app.hpp"
#include "engine/ui/gui_labels.hpp"
#include "tests/render/demo_scene.hpp"
#include "tests/render/hidden_window.hpp"

namespace hp {
namespace {

// Draws small scenes through one hidden window and GameView shared by the whole suite, reads the
// pixels back and compares them with colours worked out by hand or with a second drawing. Each
// test gets a new World, fills it through the fixture's helpers, then calls draw() and looks at
// chosen pixels. UI pixels are computed from the layout, while those of world points come from
// project(), which uses the matrix of the latest rendering and so has to follow a draw(). Settings
// kept by the shared view outlive a test, so tests that change them put the old values back.
constexpr int kW = 640, kH = 360;

// Channels run from 0 to 1. The alpha byte of a captured pixel is left out, so comparisons concern
// visible colour alone.
struct Rgb {
    float r, g, b;
};

Rgb rgbAt(const Pixels& p, int x, int y) {
    const uint8_t* c = p.at(x, y);
    return {c[0] / 255.f, c[1] / 255.f, c[2] / 255.f};
}

// The largest gap of the three channels, so a tolerance bounds each channel by itself. Grey (0.5,
// 0.5, 0.5) against (1, 0.5, 0.5) gives 0.5, not an average of 0.17.
float diff(Rgb a, Rgb b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

class Offscreen : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Without a window view_ stays null; SetUp tests the window first and skips, so the null
        // view is never asked whether it is ready.
        window_ = test::openHiddenWindow(kW, kH);
        if (window_) view_ = std::make_unique<GameView>(*window_, ViewConfig{{}, 4});
    }
    static void TearDownTestSuite() {
        // The view was built on the window, so it goes first, while the window it refers to still
        // exists.
        view_.reset();
        window_.reset();
    }
    void SetUp() override {
        if (!window_ || !view_->ready()) GTEST_SKIP() << "no OpenGL 3.3 context offscreen";
        // The world lays out its UI from this size. It has to match the hidden window, or the
        // pixel positions worked out in the tests would not fit the captured picture.
        world.screen().setSize(kW, kH);
    }

    // Draws the world as it stands, without calling world.frame() here. A test that depends on a
    // component's callback steps the world itself beforehand.
    Pixels draw() {
        view_->render(world);
        return view_->capture();
    }
    // The pixel a world point lands on.
    std::pair<int, int> project(Vec3 p) {
        // Dividing by w gives -1 to 1 on both axes, which is scaled to the window with y turned
        // over, as pixel rows count downwards. A result of (0.5, 0.5) becomes x = 0.75 * 640 = 480
        // and y = 0.25 * 360 = 90. The point must lie in front of the camera and inside the
        // picture, since nothing is clamped.
        glm::vec4 c = view_->scene().viewProjection() * glm::vec4(p, 1);
        return {static_cast<int>((c.x / c.w * 0.5f + 0.5f) * kW),
                static_cast<int>((0.5f - c.y / c.w * 0.5f) * kH)};
    }
    Camera& camera(Vec3 pos, Vec3 lookAt, Color sky = {0.3f, 0.5f, 0.8f, 1}) {
        GameObject& o = world.createObject("Camera");
        o.transform().setLocalPosition(pos);
        // Looking straight up or down, the y axis is parallel to the view and cannot serve as its
        // up direction, so z takes over. A camera at (0, 5, 0) aimed at the origin uses z; one at
        // (0, 14, -0.01) is 0.01 off the vertical, above the 0.001 limit, and keeps y.
        o.transform().lookAt(lookAt, std::abs(pos.x - lookAt.x) + std::abs(pos.z - lookAt.z) < 1e-3f
                                         ? Vec3(0, 0, 1)
                                         : Vec3(0, 1, 0));
        auto& c = o.addComponent<Camera>();
        c.fieldOfView = 60;
        c.farClipPlane = 100;
        c.clearColor = sky;
        return c;
    }
    // The angles are in degrees, and a pitch of 90 shines straight down, which puts a crate's
    // shadow right beneath it.
    Light& sun(Vec3 euler, bool shadows) {
        GameObject& o = world.createObject("Sun");
        o.transform().setLocalRotation(quatFromEuler(euler));
        auto& l = o.addComponent<Light>();
        l.shadows = shadows;
        return l;
    }
    // Light does not alter an unlit surface, so tests of blending can expect exact colours without
    // putting a sun in the scene.
    Material& unlit(const char* name, Color c) {
        Material& m = kit.material(name, c);
        m.shader = "Unlit";
        return m;
    }

    static std::unique_ptr<Window> window_;
    static std::unique_ptr<GameView> view_;
    // Declared before kit because members are built in that order and kit's initialiser uses the
    // world and its active scene.
    World world;
    demo::Kit kit{world, world.activeScene()};
};

std::unique_ptr<Window> Offscreen::window_;
std::unique_ptr<GameView> Offscreen::view_;

TEST_F(Offscreen, SkyRedBoxUiPanelAndTextLandWhereTheyShould) {
    Camera& cam = camera({0, 0, -6}, {0, 0, 0});
    sun({30, 20, 0}, false);
    kit.part(nullptr, "Box", PrimitiveType::box, kit.material("red", {1, 0, 0, 1}), {0, 0, 0},
             {2, 2, 2});
    GameObject& canvas = world.createObject("Canvas");
    canvas.addComponent<Canvas>();
    // Reference units: at 640×360 each is half a pixel.
    demo::uiImage(demo::uiNode(world, canvas, "Panel", Anchor::topLeft, {20, 20, 200, 120}),
                  {0.1f, 0.8f, 0.3f, 1});
    GameObject& board =
        demo::uiNode(world, canvas, "Board", Anchor::bottomLeft, {20, -160, 500, 140});
    demo::uiImage(board, {0.1f, 0.1f, 0.5f, 1});
    GameObject& label = demo::uiNode(world, board, "Label", Anchor::stretch, {0, 0, 0, 0});
    demo::uiText(label, "Hello <size=60>world</size>", 40, {1, 1, 1, 1});

    Pixels p = draw();
    ASSERT_EQ(p.width, kW);

    // Sky: the gradient the renderer documents, near the camera's clear colour up high.
    glm::mat4 inv = glm::inverse(view_->scene().viewProjection());
    // The centre of pixel (320, 3) in clip coordinates: x = 320.5 / 640 * 2 - 1, about 0.002, and
    // y = 1 - 3.5 / 360 * 2, about 0.98. Taking that spot back through the inverse matrix at
    // depths -1 and 1 gives two world points, and the line between them is the view direction for
    // which skyColor is asked.
    float nx = (320.5f / kW) * 2 - 1, ny = 1 - (3.5f / kH) * 2;
    glm::vec4 a = inv * glm::vec4(nx, ny, -1, 1), b = inv * glm::vec4(nx, ny, 1, 1);
    Vec3 dir = glm::normalize(Vec3(b) / b.w - Vec3(a) / a.w);
    Vec3 want = skyColor(view_->scene().look(), dir);
    Rgb sky = rgbAt(p, 320, 3);
    EXPECT_LT(diff(sky, {want.x, want.y, want.z}), 4 / 255.f);
    // A much looser limit than the one before: the sky is a gradient, so high up it comes near the
    // clear colour without having to equal it.
    EXPECT_LT(diff(sky, {cam.clearColor.r, cam.clearColor.g, cam.clearColor.b}), 0.15f);

    Rgb box = rgbAt(p, 320, 180);
    EXPECT_GT(box.r, 0.6f);
    EXPECT_LT(box.g, 0.1f);
    EXPECT_LT(box.b, 0.1f);

    // The panel's 20, 20, 200, 120 units halve to pixels 10 to 110 across and 10 to 70 down, so
    // (60, 40) is its centre.
    EXPECT_LT(diff(rgbAt(p, 60, 40), {0.1f, 0.8f, 0.3f}), 2 / 255.f);

    // Text: the board's rect gains pixels that are not its colour, and loses them without it.
    auto changed = [&](const Pixels& q) {
        int n = 0;
        // The board starts 160 units, or 80 pixels, above the bottom edge and is 70 pixels high,
        // so it covers rows 280 to 349 and columns 10 to 259. The scan stays within it; a pixel
        // outside would count as changed even with no text.
        for (int y = 290; y < 350; ++y)
            for (int x = 10; x < 260; ++x) n += diff(rgbAt(q, x, y), {0.1f, 0.1f, 0.5f}) > 0.1f;
        return n;
    };
    int withText = changed(p);
    // Drawing again without the label shows that the counted pixels came from the text and not
    // from the board or the scene behind it.
    label.getComponent<Text>()->setEnabled(false);
    int without = changed(draw());
    EXPECT_GT(withText, 400);
    EXPECT_EQ(without, 0);
}

// Each shape is unlit magenta on black and the camera looks at the origin, so the centre pixel
// tells whether a face was drawn there: a visible one is off by nearly 0, a culled one by 1.
// Planes and quads vanish from behind, whereas the game-written quad has to show from both sides.
TEST_F(Offscreen, EveryShapeIsSeenFromOutsideAndOneSidedOnesOnlyFromTheFront) {
    struct Case {
        const char* what;
        PrimitiveType shape;  // custom: a game-written quad; plane with terrain: a heightfield
        bool terrain;
        Vec3 from;
        bool visible;
    };
    const Vec3 front{0, 0, -4}, back{0, 0, 4}, side{4, 0, 0}, above{0, 4, 0}, below{0, -4, 0};
    const std::vector<Case> cases = {
        {"box front", PrimitiveType::box, false, front, true},
        {"box side", PrimitiveType::box, false, side, true},
        {"box above", PrimitiveType::box, false, above, true},
        {"box below", PrimitiveType::box, false, below, true},
        {"sphere front", PrimitiveType::sphere, false, front, true},
        {"sphere above", PrimitiveType::sphere, false, above, true},
        {"cylinder side", PrimitiveType::cylinder, false, side, true},
        {"cylinder above", PrimitiveType::cylinder, false, above, true},
        {"capsule front", PrimitiveType::capsule, false, front, true},
        {"capsule below", PrimitiveType::capsule, false, below, true},
        {"wedge slope", PrimitiveType::wedge, false, {0, 2, -4}, true},
        {"wedge back", PrimitiveType::wedge, false, back, true},
        {"wedge side", PrimitiveType::wedge, false, side, true},
        {"wedge below", PrimitiveType::wedge, false, below, true},
        {"plane above", PrimitiveType::plane, false, above, true},
        {"plane below", PrimitiveType::plane, false, below, false},
        {"quad front", PrimitiveType::quad, false, front, true},
        {"quad back", PrimitiveType::quad, false, back, false},
        {"custom above", PrimitiveType::custom, false, above, true},
        {"custom below", PrimitiveType::custom, false, below, true},
        {"terrain above", PrimitiveType::plane, true, above, true},
    };
    for (const Case& c : cases) {
        // A world of its own for each case, so no earlier shape can fill the centre pixel. The
        // shared view draws it in place of the fixture's world.
        World w;
        w.screen().setSize(kW, kH);
        demo::Kit k{w, w.activeScene()};
        Material& m = k.material("magenta", {1, 0, 1, 1});
        m.shader = "Unlit";
        GameObject& cam = w.createObject("Camera");
        cam.transform().setLocalPosition(c.from);
        cam.transform().lookAt({0, 0, 0}, c.from.y != 0 ? Vec3(0, 0, 1) : Vec3(0, 1, 0));
        cam.addComponent<Camera>().clearColor = {0, 0, 0, 1};
        if (c.terrain) {
            // Heights are fractions of the size's y, so 0.5 * 1 raises the ground by 0.5 and the
            // object's y of -0.5 brings it to 0. With x and z from -1 to 1, the surface then
            // passes through the origin, where the camera looks. No MeshFilter is added: the drawn
            // ground comes from the collider's heights.
            GameObject& t = k.empty(nullptr, "Terrain", {-1, -0.5f, -1});
            auto& hf = t.addComponent<HeightfieldCollider>();
            hf.setResolution(3, 3);
            hf.setSize({2, 1, 2});
            hf.setHeights(std::vector<float>(9, 0.5f));
            t.addComponent<MeshRenderer>().materials = {Ref<Material>(&m)};
        } else if (c.shape == PrimitiveType::custom) {
            GameObject& o = k.empty(nullptr, "Custom", {0, 0, 0});
            o.addComponent<MeshRenderer>().materials = {Ref<Material>(&m)};
            o.addComponent<MeshFilter>().ownMesh().setData(
                {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}},
                {0, 1, 2, 0, 2, 3});
        } else {
            k.part(nullptr, "Shape", c.shape, m, {0, 0, 0}, {1, 1, 1});
        }
        view_->render(w);
        Rgb centre = rgbAt(view_->capture(), kW / 2, kH / 2);
        float off = diff(centre, {1, 0, 1});
        EXPECT_EQ(off < 0.02f, c.visible) << c.what << ": off by " << off;
    }
}

TEST_F(Offscreen, TranslucentMaterialsAndVertexAlphaBlendOverWhatIsBehind) {
    camera({0, 5, 0}, {0, 0, 0});
    kit.part(nullptr, "Floor", PrimitiveType::plane, unlit("white", {1, 1, 1, 1}), {0, 0, 0},
             {20, 1, 20});
    // A skid ribbon: black with alpha 0.5 in its vertex colours, on the left.
    GameObject& skid = kit.empty(nullptr, "Skid", {-1.5f, 0.1f, 0});
    // The material is opaque white, so the ribbon can turn out translucent through its vertex
    // colours alone.
    skid.addComponent<MeshRenderer>().materials = {Ref<Material>(&unlit("ribbon", {1, 1, 1, 1}))};
    Color half{0, 0, 0, 0.5f};
    skid.addComponent<MeshFilter>().ownMesh().setData(
        {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}},
        {0, 1, 2, 0, 2, 3}, {half, half, half, half});
    // Glass: a red material at alpha 0.5, on the right.
    kit.part(nullptr, "Glass", PrimitiveType::box, unlit("glass", {1, 0, 0, 0.5f}), {1.5f, 0.5f, 0},
             {1, 0.2f, 1});
    Pixels p = draw();
    auto [sx, sy] = project({-1.5f, 0.1f, 0});
    auto [gx, gy] = project({1.5f, 0.6f, 0});
    // Half black over white gives 0.5 * 0 + 0.5 * 1 = 0.5 in each channel. Half red over white
    // keeps red at 1 and takes green and blue to 0.5. The glass is a closed box, so this also
    // shows that one layer blends: a second face would bring green down to 0.25.
    EXPECT_LT(diff(rgbAt(p, sx, sy), {0.5f, 0.5f, 0.5f}), 0.03f);
    EXPECT_LT(diff(rgbAt(p, gx, gy), {1, 0.5f, 0.5f}), 0.03f);
}

TEST_F(Offscreen, TheSunCastsShadowsOnlyWhenItsLightSaysSo) {
    camera({0, 12, -8}, {0, 0, 0});
    Light& light = sun({90, 0, 0}, true);
    kit.part(nullptr, "Floor", PrimitiveType::plane, kit.material("floor", {0.9f, 0.9f, 0.9f, 1}),
             {0, 0, 0}, {30, 1, 30});
    kit.part(nullptr, "Crate", PrimitiveType::box, kit.material("crate", {0.6f, 0.4f, 0.2f, 1}),
             {0, 2, 0}, {1.2f, 1, 1.2f});
    auto lum = [](Rgb c) { return 0.3f * c.r + 0.6f * c.g + 0.1f * c.b; };
    Pixels p = draw();
    // The crate hangs from y 1.5 to 2.5, and the sun straight above shades the floor out to 0.6
    // each way. The line from the camera to the origin passes y 1.5 at z = -1, clear of the
    // crate's side at -0.6, so this pixel shows shaded floor and not the crate. The second point,
    // at x = 4, is well outside the shadow.
    auto [ux, uy] = project({0, 0, 0});
    auto [lx, ly] = project({4, 0, 0});
    EXPECT_LT(lum(rgbAt(p, ux, uy)), 0.75f * lum(rgbAt(p, lx, ly)));
    // The camera has not moved, so the same two pixels can be compared again; with shadows off
    // they have to be about equally bright.
    light.shadows = false;
    p = draw();
    EXPECT_NEAR(lum(rgbAt(p, ux, uy)), lum(rgbAt(p, lx, ly)), 0.02f);
}

TEST_F(Offscreen, ImageFillsShowTheRightPart) {
    struct Probe {
        float u, v;  // fraction of the image's rect, y down
        bool filled;
    };
    struct Case {
        const char* what;
        FillMethod method;
        // Horizontal fills start at the left for 0 and the right for 1, vertical ones at the
        // bottom for 0, radial ones at the bottom for 0 and the top for 2. A clockwise quarter
        // from the bottom sweeps the lower left quadrant, and three quarters leave just the lower
        // right one empty.
        int origin;
        bool clockwise;
        float amount;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"horizontal from the left",
         FillMethod::horizontal,
         0,
         true,
         0.5f,
         {{0.25f, 0.5f, true}, {0.75f, 0.5f, false}}},
        {"horizontal from the right",
         FillMethod::horizontal,
         1,
         true,
         0.25f,
         {{0.9f, 0.5f, true}, {0.5f, 0.5f, false}}},
        {"vertical from the bottom",
         FillMethod::vertical,
         0,
         true,
         0.5f,
         {{0.5f, 0.75f, true}, {0.5f, 0.25f, false}}},
        {"radial from the bottom, clockwise",
         FillMethod::radial360,
         0,
         true,
         0.25f,
         {{0.25f, 0.75f, true}, {0.75f, 0.75f, false}, {0.25f, 0.25f, false}}},
        {"radial from the top, counter-clockwise",
         FillMethod::radial360,
         2,
         false,
         0.25f,
         {{0.25f, 0.25f, true}, {0.75f, 0.25f, false}, {0.25f, 0.75f, false}}},
        {"radial three quarters",
         FillMethod::radial360,
         0,
         true,
         0.75f,
         {{0.25f, 0.25f, true}, {0.75f, 0.25f, true}, {0.75f, 0.75f, false}}},
    };
    GameObject& canvas = world.createObject("Canvas");
    canvas.addComponent<Canvas>();
    // 400 × 400 reference units: 200 × 200 pixels from (20, 20).
    Image& img = demo::uiImage(
        demo::uiNode(world, canvas, "Gauge", Anchor::topLeft, {40, 40, 400, 400}), {1, 1, 0, 1});
    for (const Case& c : cases) {
        img.fillMethod = c.method;
        img.fillOrigin = c.origin;
        img.fillClockwise = c.clockwise;
        img.setFillAmount(c.amount);
        Pixels p = draw();
        for (const Probe& pr : c.probes) {
            // The gauge is 200 pixels square from (20, 20), so a probe at (0.25, 0.75) reads pixel
            // (70, 170). Probes sit well away from the fill's cut edges, where blending could make
            // the answer unclear.
            Rgb px = rgbAt(p, 20 + static_cast<int>(pr.u * 200), 20 + static_cast<int>(pr.v * 200));
            EXPECT_EQ(diff(px, {1, 1, 0}) < 0.05f, pr.filled)
                << c.what << " at (" << pr.u << ", " << pr.v << ")";
        }
    }
}

// Draws an immediate-mode label from its onGUI, as game code does.
class RenderLabelProbe : public Component {
  public:
    void onGUI() override {
        // This rectangle is in pixels, unlike the canvas elements' reference units: the test looks
        // for the text in columns 20 to 319 and rows 200 to 259.
        GuiLabels::label(world(), {20, 200, 300, 60}, "Paused", 40, {1, 1, 1, 1});
    }
};

TEST_F(Offscreen, SpritePicturesAndImmediateLabelsAreDrawn) {
    // A 2 × 1 picture: blue on the left, red on the right.
    // Pictures are found inside the asset folders only.
    const auto dir = std::filesystem::temp_directory_path();
    auto file = dir / "hp_render_test_sprite.png";
    const uint8_t px[] = {0, 0, 255, 255, 255, 0, 0, 255};
    ASSERT_TRUE(stbi_write_png(file.c_str(), 2, 1, 4, px, 8));
    // The texture store belongs to the view that all tests share, so its folders are kept here and
    // put back at the end.
    const auto dirsBefore = view_->textures().searchDirs();
    view_->textures().setSearchDirs({dir});
    GameObject& canvas = world.createObject("Canvas");
    canvas.addComponent<Canvas>();
    auto sprite = std::make_unique<Sprite>();
    sprite->file = file.filename().string();
    Sprite& s = static_cast<Sprite&>(world.activeScene().addAsset(std::move(sprite)));
    Image& pic = demo::uiImage(
        demo::uiNode(world, canvas, "Pic", Anchor::topLeft, {0, 0, 400, 200}), {1, 1, 1, 1});
    pic.sprite = Ref<Sprite>(&s);
    // A sprite whose file is missing draws as its plain colour (and logs once).
    auto lost = std::make_unique<Sprite>();
    lost->file = "no/such/picture.png";
    Sprite& l = static_cast<Sprite&>(world.activeScene().addAsset(std::move(lost)));
    Image& fallback = demo::uiImage(
        demo::uiNode(world, canvas, "Lost", Anchor::topLeft, {600, 0, 200, 200}), {0, 1, 0, 1});
    fallback.sprite = Ref<Sprite>(&l);
    world.createObject("Menu").addComponent<RenderLabelProbe>();
    // The label is issued from onGUI, so the world takes one step before it is drawn.
    world.frame(0.016f);

    Pixels p = draw();
    // The picture covers pixels 0 to 199 across, with its colours meeting at 100. Columns 30 and
    // 170 lie far from that seam, where filtering may mix blue and red. The fallback covers 300 to
    // 399, with its centre at 350.
    EXPECT_LT(diff(rgbAt(p, 30, 50), {0, 0, 1}), 0.05f);
    EXPECT_LT(diff(rgbAt(p, 170, 50), {1, 0, 0}), 0.05f);
    EXPECT_LT(diff(rgbAt(p, 350, 50), {0, 1, 0}), 0.02f);
    int lit = 0;  // label pixels: white-ish on the dark, camera-less background
    for (int y = 200; y < 260; ++y)
        for (int x = 20; x < 320; ++x) lit += rgbAt(p, x, y).g > 0.5f;
    EXPECT_GT(lit, 200);
    view_->textures().setSearchDirs(dirsBefore);
    std::filesystem::remove(file);
}

TEST_F(Offscreen, ScreenshotModeDrawsTheFramesAndWritesThePicture) {
    camera({0, 3, -6}, {0, 0, 0});
    kit.part(nullptr, "Box", PrimitiveType::box, kit.material("red", {1, 0, 0, 1}), {0, 0, 0},
             {1, 1, 1});
    auto file = std::filesystem::temp_directory_path() / "hp_render_test_shot.png";
    // A picture left by an earlier run would satisfy the checks below even if nothing were written
    // now.
    std::filesystem::remove(file);
    WindowOptions o;
    o.width = 320;
    o.height = 180;
    o.screenshotFile = file.string();
    o.frames = 3;
    o.msaa = 0;
    ASSERT_EQ(runWindow(world, o), 0);
    EXPECT_EQ(world.time().frameCount, 3);
    int w = 0, h = 0, n = 0;
    // stbi_info reads the size from the file's header without decoding the picture, so this checks
    // that a PNG of the requested size exists, not what it shows.
    ASSERT_TRUE(stbi_info(file.c_str(), &w, &h, &n)) << "no readable PNG at " << file;
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 180);
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace hp

namespace hp {
namespace {

// Every lit program variant draws what its draw asks for: a world-laid ground texture, a spot
// light's pool of light, with the sun's shadows on and off.
// Pixels along a line across the crate's shadow edge that are neither lit nor in full shadow.
TEST_F(Offscreen, ShadowEdgesFadeOverSeveralPixelsWiderWithFourTaps) {
    camera({0, 12, -8}, {0, 0, 0});
    sun({90, 0, 0}, true);
    kit.part(nullptr, "Floor", PrimitiveType::plane, kit.material("floor", {0.9f, 0.9f, 0.9f, 1}),
             {0, 0, 0}, {30, 1, 30});
    kit.part(nullptr, "Crate", PrimitiveType::box, kit.material("crate", {0.6f, 0.4f, 0.2f, 1}),
             {0, 2, 0}, {1.2f, 1, 1.2f});
    auto lum = [](Rgb c) { return 0.3f * c.r + 0.6f * c.g + 0.1f * c.b; };
    // Counts the pixels of the shadow's soft edge, which lies near x = 0.6. Both end points have
    // the same z and the camera is not rolled, so they share a row and scanning y0 is enough.
    // Brightness is rescaled so that shadow is 0 and lit floor 1: with 0.3 and 0.8 at the ends, a
    // pixel of 0.5 gives 0.4 and counts. Leaving out the outer tenths keeps slight noise from
    // widening the edge.
    auto penumbra = [&](int taps) {
        view_->scene().shadowTaps = taps;
        const Pixels p = draw();
        // From inside the shadow (x 0.3) out onto lit floor (x 1.2), along the floor.
        auto [x0, y0] = project({0.3f, 0, 0});
        auto [x1, y1] = project({1.2f, 0, 0});
        const float dark = lum(rgbAt(p, x0, y0)), lit = lum(rgbAt(p, x1, y1));
        EXPECT_GT(lit - dark, 0.2f);
        int between = 0;
        float last = dark;
        for (int x = x0; x <= x1; ++x) {
            const float l = lum(rgbAt(p, x, y0));
            EXPECT_GE(l, last - 0.02f) << "no band darker than the shadow before it, x " << x;
            last = l;
            const float t = (l - dark) / (lit - dark);
            between += t > 0.1f && t < 0.9f;
        }
        return between;
    };
    const int taps = view_->scene().shadowTaps;
    const int one = penumbra(1), four = penumbra(4);
    // The tap count is a setting of the shared view, so later tests would otherwise draw with
    // four.
    view_->scene().shadowTaps = taps;
    EXPECT_GE(one, 1);
    EXPECT_GE(four, 3);
    EXPECT_GE(four, one + 2);
}

// A renderer's groundContact darkens the floor round its foot: a patch on all sides (a post),
// a strip (a wall) beside its long sides only; without it the floor is even.
TEST_F(Offscreen, GroundContactDarkensTheFloorRoundAThingsFoot) {
    camera({0, 14, -0.01f}, {0, 0, 0});
    // With cast shadows off, darkening near the foot can come from the contact effect alone.
    sun({90, 0, 0}, false);
    kit.part(nullptr, "Floor", PrimitiveType::plane, kit.material("floor", {0.5f, 0.5f, 0.5f, 1}),
             {0, 0, 0}, {30, 1, 30});
    GameObject& thing =
        kit.part(nullptr, "Thing", PrimitiveType::box, kit.material("thing", {0.3f, 0.3f, 0.9f, 1}),
                 {0, 0.5f, 0}, {0.4f, 1, 6});
    auto& renderer = *thing.getComponent<MeshRenderer>();
    auto lum = [](Rgb c) { return 0.3f * c.r + 0.6f * c.g + 0.1f * c.b; };
    struct Case {
        const char* what;
        float length, spread;
        bool strip;
        float past;  // where past the end to look, clear of the top face's edge
        bool besideDark, pastEndDark;
    };
    const Case cases[] = {{"plain wall", 6, 0, false, 0.5f, false, false},
                          {"wall", 6, 0.6f, true, 0.5f, true, false},
                          {"post", 0.4f, 0.5f, false, 0.2f, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        thing.transform().setLocalScale({0.4f, 1, c.length});
        renderer.groundContact = c.spread;
        renderer.contactStrip = c.strip;
        const Pixels p = draw();
        auto [fx, fy] = project({5, 0, 0});     // open floor
        auto [bx, by] = project({0.4f, 0, 0});  // 0.2 m beside a long side
        // Seen from 14 up, the top face at height 1 hides floor out to 14/13 of its own extent:
        // the wall's end at 3 covers up to about 3.23, so 3.5 is looked at. The post's end at 0.2
        // covers up to about 0.22, so 0.4 is clear of it and still within its spread of 0.5.
        auto [ex, ey] = project({0, 0, c.length / 2 + c.past});
        const float floor = lum(rgbAt(p, fx, fy));
        const float beside = lum(rgbAt(p, bx, by)), pastEnd = lum(rgbAt(p, ex, ey));
        // Comparing truth values tests both ways: a spot meant to be dark must be at least 0.05
        // darker than open floor, and one meant to be even must not be.
        EXPECT_EQ(beside < floor - 0.05f, c.besideDark) << beside << " vs " << floor;
        EXPECT_EQ(pastEnd < floor - 0.05f, c.pastEndDark) << pastEnd << " vs " << floor;
    }
}

// A point or spot light reaches only what lies within its range; things out of it draw as if
// it were off, even when they share a mesh with things it lights.
TEST_F(Offscreen, LocalLightsTintWhatIsInReachAndNothingBeyond) {
    camera({0, 10, -10}, {0, 0, 0});
    sun({60, 0, 0}, true);
    kit.part(nullptr, "Floor", PrimitiveType::plane, kit.material("floor", {0.5f, 0.5f, 0.5f, 1}),
             {0, 0, 0}, {60, 1, 60});
    Material& grey = kit.material("crate", {0.7f, 0.7f, 0.7f, 1});
    kit.part(nullptr, "Near", PrimitiveType::box, grey, {-3, 0.5f, 0}, {1, 1, 1});
    kit.part(nullptr, "Far", PrimitiveType::box, grey, {4, 0.5f, 0}, {1, 1, 1});
    GameObject& lamp = world.createObject("Lamp");
    // The near box's top centre is about 1.8 from the lamp, inside the range of 4, and the far
    // box's is about 7.2 away.
    lamp.transform().setLocalPosition({-3, 2.5f, -1});
    auto& bulb = lamp.addComponent<Light>();
    bulb.lightType = LightType::point;
    bulb.color = {1, 0.1f, 0.1f, 1};
    bulb.intensity = 2;
    bulb.range = 4;
    Pixels on = draw();
    auto [nx, ny] = project({-3, 1, 0});
    auto [fx, fy] = project({4, 1, 0});
    bulb.setEnabled(false);
    Pixels off = draw();
    const Rgb nearOn = rgbAt(on, nx, ny), nearOff = rgbAt(off, nx, ny);
    // Red minus green measures the tint apart from brightness: grey under the sun alone gives
    // nearly the same value in both channels, and the lamp adds mostly red.
    EXPECT_GT(nearOn.r - nearOn.g, nearOff.r - nearOff.g + 0.1f) << "the lamp tints the near box";
    EXPECT_LT(diff(rgbAt(on, fx, fy), rgbAt(off, fx, fy)), 0.01f) << "the far box is as it was";
}

TEST_F(Offscreen, GroundTexturesAndLocalLightsShowWithAndWithoutShadows) {
    camera({0, 10, -6}, {0, 0, 0});
    Light& light = sun({60, 0, 0}, true);
    Material& floor = kit.material("floor", {0.8f, 0.8f, 0.8f, 1});
    kit.part(nullptr, "Floor", PrimitiveType::plane, floor, {0, 0, 0}, {30, 1, 30});
    GameObject& lamp = world.createObject("Lamp");
    lamp.transform().setLocalPosition({-2, 3, 0});
    lamp.transform().setLocalRotation(quatFromEuler({90, 0, 0}));  // looking down
    auto& spot = lamp.addComponent<Light>();
    spot.lightType = LightType::spot;
    spot.color = {1, 0.1f, 0.1f, 1};
    spot.intensity = 2;
    spot.range = 8;
    spot.spotAngle = 60;
    auto lum = [](Rgb c) { return 0.3f * c.r + 0.6f * c.g + 0.1f * c.b; };
    // Luminance spread along a row of the lit floor away from the spot.
    auto spread = [&](const Pixels& p) {
        // Luminance stays within 0 to 1 because the weights add up to 1, so the first sample
        // replaces both starting values. The loop takes 17 samples, from x = 1 to 5.
        float lo = 1, hi = 0;
        for (float x = 1; x <= 5; x += 0.25f) {
            auto [px, py] = project({x, 0, 1});
            const float l = lum(rgbAt(p, px, py));
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
        return hi - lo;
    };
    // Each pass draws the floor with and without its texture and with the spot on and off, so
    // every setting is tried under both shadow modes.
    for (bool shadows : {true, false}) {
        SCOPED_TRACE(shadows ? "shadows on" : "shadows off");
        light.shadows = shadows;
        floor.texture = "ground/asphalt";
        spot.setEnabled(true);
        Pixels p = draw();
        auto [sx, sy] = project({-2, 0, 0});
        const Rgb lit = rgbAt(p, sx, sy);
        EXPECT_GT(spread(p), 0.03f) << "the texture's grain shows";
        floor.texture.clear();
        p = draw();
        EXPECT_LT(spread(p), 0.01f) << "a plain floor is even";
        spot.setEnabled(false);
        p = draw();
        const Rgb dark = rgbAt(p, sx, sy);
        // The lit pixel was read with the texture on and the dark one with it off. Their
        // brightness may differ for that reason, so the surplus of red over green is compared
        // instead.
        EXPECT_GT(lit.r - lit.g, dark.r - dark.g + 0.1f) << "the spot tints the floor red";
        spot.setEnabled(true);
    }
}

}  // namespace
}  // namespace hp
