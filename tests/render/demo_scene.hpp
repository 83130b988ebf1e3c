/*
 * Builds objects through a small kit and lays them out by arithmetic on loop indices, with no
 * random numbers, so the same arguments give the same scene. parkingLot is the full path: it lets
 * stage set up light, camera and ground, fills the lot through its own Kit, and adds the HUD last
 * if asked. What the kits share is the scene's asset list, where materials are found by name. The
 * HUD helpers work without a Kit and need only a world and a parent object.
 */
#pragma once
// Hand-built scenes for the render tests, the screenshot checks and the benchmark: a parking
// lot with cars, props, a ramp, terrain and skid marks made of primitives, and a driving HUD.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/media/camera.hpp"
#include "engine/media/light.hpp"
#include "engine/media/mesh.hpp"
#include "engine/media/renderer.hpp"
#include "engine/physics/mesh_collider.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/text.hpp"

namespace hp::demo {

// Holds two references and no state of its own, so it must not outlive the world or the scene.
// Several kits on one scene work together, because materials are looked up in the scene and not in
// the kit.
struct Kit {
    World& world;
    Scene& scene;

    Material& material(const std::string& name, Color c, Color emission = {0, 0, 0, 1}) {
        // The first call for a name fixes the colours; a later call with the same name gets that
        // material back and its c and emission are ignored. An asset of another type under the
        // name fails the cast, and a material is added beside it.
        if (auto* a = dynamic_cast<Material*>(scene.asset(name))) return *a;
        auto m = std::make_unique<Material>();
        m->setClassInfo(Registry::global().find<Material>());
        m->setName(name);
        m->color = c;
        m->emission = emission;
        return static_cast<Material&>(scene.addAsset(std::move(m)));
    }

    // The place, scale and angles (in degrees) are relative to the parent, so a part below a
    // scaled part is scaled again. Parts get a mesh and a renderer but no collider.
    GameObject& part(GameObject* parent, const std::string& name, PrimitiveType shape,
                     Material& mat, Vec3 pos, Vec3 scale, Vec3 euler = {0, 0, 0}) {
        GameObject& o = world.createObject(name, parent, &scene);
        o.transform().setLocalPosition(pos);
        o.transform().setLocalScale(scale);
        o.transform().setLocalRotation(quatFromEuler(euler));
        o.addComponent<MeshFilter>().primitive = shape;
        o.addComponent<MeshRenderer>().materials = {Ref<Material>(&mat)};
        return o;
    }

    // Leaves the scale alone, so children of an empty object can be given in plain metres. Only a
    // yaw can be passed; a caller that needs pitch sets the rotation afterwards.
    GameObject& empty(GameObject* parent, const std::string& name, Vec3 pos, float yaw = 0) {
        GameObject& o = world.createObject(name, parent, &scene);
        o.transform().setLocalPosition(pos);
        o.transform().setLocalRotation(quatFromEuler({0, yaw, 0}));
        return o;
    }

    // A small hatchback, about 1.8 × 1.5 × 4 m, facing +z: 14 parts.
    GameObject& car(GameObject* parent, Vec3 pos, float yaw, Color paint) {
        GameObject& c = empty(parent, "Car", pos, yaw);
        // Each channel is cut to a whole number of ninths: {0.9, 0.2, 0.18} gives 8, 1, 1 and so
        // "paint811". Paints that fall on the same digits share one material, with the colour of
        // the first. The six paints of parkingLot give six different keys.
        std::string key = "paint" + std::to_string(static_cast<int>(paint.r * 9)) +
                          std::to_string(static_cast<int>(paint.g * 9)) +
                          std::to_string(static_cast<int>(paint.b * 9));
        Material& body = material(key, paint);
        Material& glass = material("glass", {0.16f, 0.22f, 0.3f, 1});
        Material& tyre = material("tyre", {0.08f, 0.08f, 0.09f, 1});
        Material& rim = material("rim", {0.75f, 0.76f, 0.78f, 1});
        Material& head = material("headlight", {1, 0.97f, 0.85f, 1}, {0.6f, 0.55f, 0.4f, 1});
        Material& tail = material("taillight", {0.8f, 0.05f, 0.05f, 1}, {0.5f, 0, 0, 1});
        Material& trim = material("trim", {0.18f, 0.18f, 0.2f, 1});
        part(&c, "Body", PrimitiveType::box, body, {0, 0.72f, 0}, {1.76f, 0.52f, 3.9f});
        part(&c, "Cabin", PrimitiveType::box, body, {0, 1.22f, -0.25f}, {1.56f, 0.5f, 2.1f});
        part(&c, "Windscreen", PrimitiveType::box, glass, {0, 1.22f, 0.82f}, {1.46f, 0.42f, 0.05f},
             {-28, 0, 0});
        // The glass box is 1.58 wide against the cabin's 1.56, so it shows 1 cm on each side. It
        // is shorter than the cabin in length and height, which hides its other faces inside.
        part(&c, "Windows", PrimitiveType::box, glass, {0, 1.24f, -0.3f}, {1.58f, 0.34f, 1.8f});
        // Rests on the body: its underside is at 1.06 - 0.08 = 0.98, the body's top at 0.72 + 0.26
        // = 0.98. The half turn reverses the wedge's slope along z.
        part(&c, "Bonnet", PrimitiveType::wedge, body, {0, 1.06f, 1.3f}, {1.74f, 0.16f, 1.25f},
             {0, 180, 0});
        part(&c, "Bumper", PrimitiveType::box, trim, {0, 0.5f, 1.97f}, {1.8f, 0.2f, 0.14f});
        part(&c, "RearBumper", PrimitiveType::box, trim, {0, 0.5f, -1.97f}, {1.8f, 0.2f, 0.14f});
        // The lamps are centred 1 cm beyond the body's ends at ±1.95, so their faces stand clear
        // of the paint.
        for (float x : {-0.6f, 0.6f}) {
            part(&c, "Headlight", PrimitiveType::box, head, {x, 0.8f, 1.96f},
                 {0.36f, 0.12f, 0.04f});
            part(&c, "Taillight", PrimitiveType::box, tail, {x, 0.82f, -1.96f},
                 {0.34f, 0.12f, 0.04f});
        }
        for (float x : {-0.84f, 0.84f})
            for (float z : {-1.25f, 1.3f}) {
                // The quarter turn about z lays the cylinder's axis across the car. The centre
                // height of 0.36 is half the 0.72 diameter, so the tyre touches the ground.
                GameObject& w = part(&c, "Wheel", PrimitiveType::cylinder, tyre, {x, 0.36f, z},
                                     {0.72f, 0.13f, 0.72f}, {0, 0, 90});
                // The rim inherits the wheel's scale and is therefore just as thick as the tyre.
                // The turned wheel's local y points to -x, so the sign of the offset moves the rim
                // outwards on both sides, by 0.08 × 0.13, about 1 cm; without it the end faces
                // would coincide.
                part(&w, "Rim", PrimitiveType::cylinder, rim, {0, x > 0 ? -0.08f : 0.08f, 0},
                     {0.55f, 1.0f, 0.55f});
            }
        return c;
    }

    GameObject& cone(GameObject* parent, Vec3 pos) {
        Material& orange = material("cone", {1, 0.45f, 0.08f, 1});
        Material& white = material("white", {0.95f, 0.95f, 0.95f, 1});
        GameObject& c = empty(parent, "Cone", pos);
        part(&c, "Base", PrimitiveType::box, orange, {0, 0.03f, 0}, {0.5f, 0.06f, 0.5f});
        part(&c, "Body", PrimitiveType::cylinder, orange, {0, 0.38f, 0}, {0.28f, 0.34f, 0.28f});
        part(&c, "Band", PrimitiveType::cylinder, white, {0, 0.45f, 0}, {0.26f, 0.06f, 0.26f});
        return c;
    }

    GameObject& tree(GameObject* parent, Vec3 pos, float size) {
        Material& bark = material("bark", {0.42f, 0.3f, 0.2f, 1});
        Material& leaves = material("leaves", {0.3f, 0.58f, 0.25f, 1});
        // The yaw comes from the position, so trees differ yet repeat from run to run. Only the
        // off-centre top sphere shows it, as trunk and crown are round about the axis.
        GameObject& t = empty(parent, "Tree", pos, pos.x * 13);
        part(&t, "Trunk", PrimitiveType::cylinder, bark, {0, size * 0.6f, 0},
             {0.35f * size, 0.6f * size, 0.35f * size});
        part(&t, "Crown", PrimitiveType::sphere, leaves, {0, size * 1.9f, 0},
             {1.9f * size, 1.7f * size, 1.9f * size});
        part(&t, "Top", PrimitiveType::sphere, leaves, {0.2f * size, size * 2.6f, 0.1f * size},
             {1.2f * size, 1.1f * size, 1.2f * size});
        return t;
    }

    // A rolling hill of heightfield terrain, size.x × size.z from its corner.
    GameObject& hill(Vec3 corner, Vec3 size, int res) {
        Material& grass = material("hillgrass", {0.4f, 0.6f, 0.3f, 1});
        GameObject& o = empty(nullptr, "Terrain", corner);
        // Row by row along z, res values to a row. res must be at least 2, since the grid
        // coordinates divide by res - 1.
        std::vector<float> h(static_cast<size_t>(res * res));
        for (int z = 0; z < res; ++z)
            for (int x = 0; x < res; ++x) {
                float u = static_cast<float>(x) / (res - 1), v = static_cast<float>(z) / (res - 1);
                // Lies between 0.10 and 0.60, so the clamp below is only a guard.
                float bump = std::sin(u * 6.3f) * std::cos(v * 4.1f) * 0.25f + 0.35f;
                // Distance to the nearest border, times 4 and capped at 1 below: the height fades
                // over the outer quarter, with a factor of 0.4 at u = 0.1. The border itself is at
                // zero, so the hill meets the ground without a step.
                float edge = std::min({u, v, 1 - u, 1 - v}) * 4;
                h[static_cast<size_t>(z * res + x)] =
                    std::clamp(bump * std::min(edge, 1.f), 0.f, 1.f);
            }
        // No MeshFilter is added here, unlike in part: the heightfield is the only shape data this
        // object carries.
        auto& hf = o.addComponent<HeightfieldCollider>();
        hf.setResolution(res, res);
        hf.setSize(size);
        hf.setHeights(std::move(h));
        o.addComponent<MeshRenderer>().materials = {Ref<Material>(&grass)};
        return o;
    }

    // Dark tyre marks fading out along a curve: a game-written mesh with vertex alpha.
    GameObject& skid(Vec3 start, float length) {
        GameObject& o = empty(nullptr, "Skid", start);
        // Plain white, so the dark tone and the fade come from the vertex colours.
        Material& m = material("skid", {1, 1, 1, 1});
        o.addComponent<MeshRenderer>().materials = {Ref<Material>(&m)};
        auto& f = o.addComponent<MeshFilter>();
        std::vector<Vec3> p;
        std::vector<int32_t> idx;
        std::vector<Color> col;
        const int n = 24;
        // Two separate strips 1.6 m apart, each of 25 rows of two vertices: 100 vertices and 288
        // indices in all.
        for (int side : {-1, 1})
            for (int i = 0; i <= n; ++i) {
                float t = static_cast<float>(i) / n;
                float x = side * 0.8f + std::sin(t * 2.2f) * 1.5f, z = t * length;
                float a = 0.75f * (1 - t);
                for (float w : {-0.12f, 0.12f}) {
                    // Lifted 3 cm so that the marks don't lie in the plane of the ground.
                    p.push_back({x + w, 0.03f, z});
                    col.push_back({0.05f, 0.05f, 0.05f, a});
                }
                // The first row of a strip has nothing to join to; without this test the second
                // strip would also be tied to the end of the first.
                if (i > 0) {
                    // b is the left vertex of the previous row, b + 1 its right one, b + 2 and b +
                    // 3 the new row. After the second row b is 0, giving triangles 0, 2, 3 and 0,
                    // 3, 1, both wound the same way.
                    auto b = static_cast<int32_t>(p.size()) - 4;
                    idx.insert(idx.end(), {b, b + 2, b + 3, b, b + 3, b + 1});
                }
            }
        f.ownMesh().setData(std::move(p), std::move(idx), std::move(col));
        return o;
    }
};

// The callers below pass x, y, width and height from the anchor, with y growing downwards, so a
// node at the right or bottom has negative offsets. With Anchor::stretch the four numbers are
// margins inside the parent, and four zeros fill it.
inline GameObject& uiNode(World& world, GameObject& parent, const std::string& name, Anchor a,
                          std::vector<float> rect) {
    GameObject& o = world.createObject(name, &parent, parent.scene());
    auto& rt = o.addComponent<RectTransform>();
    rt.anchor = a;
    rt.setRect(std::move(rect));
    return o;
}

inline Image& uiImage(GameObject& o, Color c) {
    auto& img = o.addComponent<Image>();
    img.color = c;
    return img;
}

inline Text& uiText(GameObject& o, const std::string& text, int size, Color c,
                    TextAlignment align = TextAlignment::middleCenter) {
    auto& t = o.addComponent<Text>();
    t.text = text;
    t.fontSize = size;
    t.color = c;
    t.alignment = align;
    return t;
}

// The light, camera, ground and HUD every demo shares.
inline void stage(World& world, Scene& scene, Vec3 camPos, Vec3 camEuler, float groundSize) {
    Kit k{world, scene};
    GameObject& sun = k.empty(nullptr, "Sun", {0, 10, 0});
    // Replaces the rotation empty has set, which can hold only a yaw; the camera below does the
    // same.
    sun.transform().setLocalRotation(quatFromEuler({50, -30, 0}));
    auto& l = sun.addComponent<Light>();
    l.color = {1, 0.96f, 0.88f, 1};
    l.intensity = 1.05f;
    l.shadows = true;
    GameObject& cam = k.empty(nullptr, "Main Camera", camPos);
    cam.transform().setLocalRotation(quatFromEuler(camEuler));
    auto& c = cam.addComponent<Camera>();
    c.fieldOfView = 55;
    c.clearColor = {0.42f, 0.66f, 0.92f, 1};
    k.part(nullptr, "Ground", PrimitiveType::plane, k.material("grass", {0.47f, 0.64f, 0.33f, 1}),
           {0, 0, 0}, {groundSize, 1, groundSize});
}

// The values shown are fixed samples. Backgrounds sit on the parent node and texts on a stretched
// child, so a label follows its panel. Each call adds another canvas.
inline void hud(World& world, Scene& scene) {
    GameObject& canvas = world.createObject("Canvas", nullptr, &scene);
    canvas.addComponent<Canvas>();
    GameObject& panel = uiNode(world, canvas, "LevelPanel", Anchor::topLeft, {20, 20, 230, 70});
    uiImage(panel, {0.08f, 0.1f, 0.14f, 0.7f});
    GameObject& lvl = uiNode(world, panel, "Level", Anchor::stretch, {14, 6, 10, 6});
    uiText(lvl, "LEVEL <size=40>3</size>", 26, {1, 1, 1, 1}, TextAlignment::middleLeft);
    GameObject& timer = uiNode(world, canvas, "Timer", Anchor::top, {-110, 20, 220, 64});
    uiImage(timer, {0.08f, 0.1f, 0.14f, 0.7f});
    uiText(uiNode(world, timer, "Time", Anchor::stretch, {0, 0, 0, 0}), "01:24", 40,
           {1, 0.86f, 0.25f, 1});
    GameObject& pause = uiNode(world, canvas, "Pause", Anchor::topRight, {-100, 20, 80, 80});
    uiImage(pause, {1, 1, 1, 1});
    pause.addComponent<Button>();
    uiText(uiNode(world, pause, "Icon", Anchor::stretch, {0, 0, 0, 0}), "II", 36,
           {0.15f, 0.18f, 0.24f, 1});
    for (auto [name, x, label, color] :
         {std::tuple{"Brake", 30.f, "BRAKE", Color{0.9f, 0.25f, 0.2f, 1}},
          std::tuple{"Gas", -190.f, "GAS", Color{0.2f, 0.75f, 0.3f, 1}}}) {
        // The sign of x picks the corner. Both pedals keep a margin of 30: Brake starts 30 from
        // the left, and Gas ends at -190 + 160 = -30 from the right.
        Anchor a = x > 0 ? Anchor::bottomLeft : Anchor::bottomRight;
        GameObject& b = uiNode(world, canvas, name, a, {x, -190, 160, 160});
        uiImage(b, color);
        b.addComponent<Button>();
        uiText(uiNode(world, b, "Label", Anchor::stretch, {0, 0, 0, 0}), label, 30, {1, 1, 1, 1});
    }
    GameObject& gauge = uiNode(world, canvas, "Fuel", Anchor::bottom, {-60, -150, 120, 120});
    uiImage(gauge, {0.08f, 0.1f, 0.14f, 0.55f});
    auto& fill =
        uiImage(uiNode(world, gauge, "Fill", Anchor::stretch, {8, 8, 8, 8}), {1, 0.75f, 0.2f, 1});
    fill.fillMethod = FillMethod::radial360;
    // Set by hand to match the "68%" label below; change both together.
    fill.setFillAmount(0.68f);
    uiText(uiNode(world, gauge, "Value", Anchor::stretch, {0, 0, 0, 0}), "68%", 28, {1, 1, 1, 1});
    GameObject& slider = uiNode(world, canvas, "Volume", Anchor::bottom, {-160, -40, 320, 28});
    slider.addComponent<Slider>().setValueWithoutNotify(0.4f);
}

// A parking lot of carsX × carsZ bays with cars, cones, barriers, trees, a ramp, terrain and
// skid marks. About 16 draws per car; 10 × 12 makes a level-sized scene of ~2,000 draws.
inline void parkingLot(World& world, int carsX, int carsZ, bool withHud = true) {
    Scene& scene = world.activeScene();
    const float bayW = 3.2f, bayL = 6.5f;
    // Leaves 4 m beside the outer bays and 5 m at each end: 10 × 12 bays make a lot of 40 × 88 m.
    float lotW = carsX * bayW + 8, lotL = carsZ * bayL + 10;
    // The camera stands 9 m before the near end and looks along +z over the rows, so it moves back
    // as the lot grows.
    stage(world, scene, {-3, 6.5f, -lotL * 0.5f - 9}, {22, 12, 0}, 600);
    Kit k{world, scene};
    Material& asphalt = k.material("asphalt", {0.3f, 0.31f, 0.33f, 1});
    Material& line = k.material("line", {0.95f, 0.95f, 0.92f, 1});
    Material& kerb = k.material("kerb", {0.8f, 0.8f, 0.78f, 1});
    // The slab's top is at -0.04 + 0.05 = 0.01, just above the grass at 0; at equal height the two
    // surfaces would flicker.
    k.part(nullptr, "Lot", PrimitiveType::box, asphalt, {0, -0.04f, 0}, {lotW, 0.1f, lotL});
    const Color paints[] = {{0.9f, 0.2f, 0.18f, 1}, {0.2f, 0.45f, 0.85f, 1},
                            {0.95f, 0.8f, 0.2f, 1}, {0.92f, 0.92f, 0.92f, 1},
                            {0.25f, 0.7f, 0.4f, 1}, {0.95f, 0.5f, 0.15f, 1}};
    GameObject& cars = k.empty(nullptr, "Cars", {0, 0, 0});
    for (int z = 0; z < carsZ; ++z)
        for (int x = 0; x < carsX; ++x) {
            // Centres the grid on the origin: ten columns run from -14.4 to 14.4.
            float px = (x - (carsX - 1) * 0.5f) * bayW, pz = (z - (carsZ - 1) * 0.5f) * bayL;
            // Marks the left edge of the bay. It is drawn before the test for free bays, so those
            // are marked too.
            k.part(nullptr, "Line", PrimitiveType::box, line, {px - bayW / 2, 0.02f, pz},
                   {0.12f, 0.02f, bayL * 0.8f});
            // Leaves one bay free in any five neighbours of a row: in row 0 these are x = 3 and 8.
            if ((x * 7 + z * 3) % 5 == 1) continue;  // some bays stay free
            // Every other row faces the opposite way, and each car is turned by -3, 0 or 3 degrees
            // so that the rows look less rigid. Any six neighbouring bays of a row are assigned
            // six different paints.
            k.car(&cars, {px, 0, pz}, (z % 2) * 180.f + ((x + z) % 3 - 1) * 3.f,
                  paints[(x * 5 + z * 3) % 6]);
        }
    // Two stones per bay, one every 1.6 m and 1.536 m long, which leaves a narrow joint. Every
    // third one gets a cone in front.
    for (int i = 0; i < carsX * 2; ++i) {
        float x = (i - carsX) * bayW * 0.5f;
        k.part(nullptr, "Kerb", PrimitiveType::box, kerb, {x, 0.1f, -lotL / 2 - 0.3f},
               {bayW * 0.48f, 0.2f, 0.3f});
        if (i % 3 == 0) k.cone(nullptr, {x, 0, -lotL / 2 - 1.6f});
    }
    for (int i = 0; i < 24; ++i) {
        float a = static_cast<float>(i) / 24 * 6.283f;
        // Measured from the longer side, so the ring grows with the lot: for 10 × 12 the radii are
        // 58, 63 and 68 m, and the camera, about 53 m out, stays inside.
        float r = std::max(lotW, lotL) * 0.5f + 14 + (i % 3) * 5;
        k.tree(nullptr, {std::cos(a) * r, 0, std::sin(a) * r}, 1.4f + (i % 4) * 0.3f);
    }
    Material& ramp = k.material("ramp", {0.98f, 0.78f, 0.15f, 1});
    k.part(nullptr, "Ramp", PrimitiveType::wedge, ramp, {lotW / 2 + 6, 0.6f, 0}, {4, 1.2f, 7});
    // The hill is placed by its corner: 140 m wide, it is centred on the lot's left edge and
    // begins 10 m beyond the far end.
    k.hill({-lotW / 2 - 70, 0, lotL / 2 + 10}, {140, 18, 70}, 48);
    // Starts 4 m before the lot's near end and runs 6 m into it.
    k.skid({-2, 0, -lotL / 2 - 4}, 10);
    if (withHud) hud(world, scene);
}

}  // namespace hp::demo
