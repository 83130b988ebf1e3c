/*
 * Builds a drivable car as a tree of scene objects and registers the materials and sounds it uses.
 * car() is the assembler: it makes the physics root, then hangs the driver, body, cabin, lamps,
 * wheels, headlights, exhaust and engine sound under it. Parts refer to each other and to assets
 * purely by string, ids being the plan's id plus a suffix, so a renamed suffix or asset has to
 * change at both ends. The style's BodyEnds place bumpers, lamps and mirrors to fit the shell,
 * while wheels and arches sit at fixed spots. vehicleAssets() fills in the names that the parts
 * look up.
 */
#include "vehicles.hpp"

namespace scenegen {

namespace {

// `at` is relative to whatever object the part is later added to, and `size` scales the primitive,
// so callers give dimensions in the parent's units.
Obj part(const std::string& id, std::string name, std::string_view primitive,
         std::string_view material, V3 at, V3 size) {
    Obj o(id, std::move(name));
    o.at(at).scale(size);
    shape(o, primitive, material);
    return o;
}

Obj driver(const std::string& prefix, V3 seat) {
    Obj d(prefix + "_driver", "Driver");
    d.at(seat).inactive();
    d.child(part(prefix + "_torso", "Torso", "capsule", "shirt", {0, 0, 0}, {0.45f, 0.35f, 0.3f}));
    d.child(part(prefix + "_head", "Head", "sphere", "skin", {0, 0.42f, 0}, {0.24f, 0.26f, 0.24f}));
    return d;
}

// The "engine" clip lasts only 2 seconds, hence the loop. With playOnAwake it needs no call to
// start, but the car's root is inactive at first, which holds the sound back until the car is
// switched on.
Obj engineSound(const std::string& id) {
    Obj o(id, "EngineSound");
    o.add(component(
        "AudioSource",
        {{"clip", assetRef("engine")}, {"volume", 0.5}, {"loop", true}, {"playOnAwake", true}}));
    return o;
}

Obj orbitCamera(const std::string& prefix, const std::string& target) {
    Obj o(prefix + "_orbit", "OrbitCamera");
    // Pitched 15 degrees down from 7.5 behind, the line of sight falls about 2.0 by the time it
    // reaches the car, so from 3.2 up it meets the middle of the car at about 1.2. Change height,
    // distance and pitch together.
    o.at({0, 3.2f, -7.5f}).rot({15, 0, 0}).inactive();
    o.add(component("Camera",
                    {{"fieldOfView", 55}, {"depth", 2}, {"clearColor", rgba(0.55f, 0.72f, 0.9f)}}));
    o.add(component("camrotate", {{"Target", objRef(target)}, {"speed", 3.5}}));
    return o;
}

// The car package poses the model at the wheel's centre, turned by steering and spin, so the
// tyre and rim lie along the model's x (the axle) and the spokes show it turning.
Obj wheelModel(const std::string& id, float side) {
    Obj m(id, "Tyre");
    // The drop equals the suspensionDistance set in car(), so before the first pose the tyre hangs
    // where the wheel sits at full extension.
    m.at({0, -0.3f, 0});
    // The quarter turn about z lays the cylinder's upright axis along x. The 0.7 across is twice
    // the WheelCollider's 0.35 radius; keep them in step or the tyre floats or sinks.
    m.child(
        part(id + "_tyre", "Rubber", "cylinder", "tyre", {}, {0.7f, 0.24f, 0.7f}).rot({0, 0, 90}));
    // Slightly shorter than the tyre but pushed 0.02 outwards, so the rim's face stands just clear
    // of the rubber on the outer side. `side` is -1 on the left and 1 on the right.
    m.child(part(id + "_rim", "Rim", "cylinder", "rim", {side * 0.02f, 0, 0}, {0.42f, 0.23f, 0.42f})
                .rot({0, 0, 90}));
    m.child(
        part(id + "_spoke_a", "Spoke", "box", "hub", {side * 0.1f, 0, 0}, {0.06f, 0.4f, 0.08f}));
    m.child(
        part(id + "_spoke_b", "Spoke", "box", "hub", {side * 0.1f, 0, 0}, {0.06f, 0.08f, 0.4f}));
    return m;
}

// No position or scale is set, so the mesh must already be modelled in the car's own coordinates.
Obj meshPart(const std::string& id, std::string name, const std::string& mesh,
             std::string_view material) {
    Obj o(id, std::move(name));
    o.add(component("MeshFilter", {{"mesh", assetRef(mesh)}}));
    o.add(component("MeshRenderer", {{"materials", Json::array({assetRef(material)})}}));
    return o;
}

// Body: the shaped shell, dark wheel arches on its flanks, bumpers, a grille and mirrors.
Obj carBody(const std::string& p, const VehiclePlan& v) {
    // This local name hides the shape() helper inside the function, so primitives here go through
    // part().
    const std::string shape = std::string("car_") + styleName(v.style);
    const BodyEnds ends = bodyEnds(v.style);
    Obj body(p + "_body", "Body");
    body.child(meshPart(p + "_shell", "Shell", shape + "_shell", v.paint));
    body.child(contactShadow(p, 2.4f, 4.6f, 0.1f));
    for (float z : {1.3f, -1.3f})
        for (float side : {-1.f, 1.f})
            body.child(part(p + "_arch" + (z > 0 ? "_f" : "_r") + (side < 0 ? "l" : "r"), "Arch",
                            "cylinder", "trim", {side * (ends.halfWidth * 0.96f), 0.42f, z},
                            {0.9f, 0.02f, 0.9f})
                           .rot({0, 0, 90}));
    // Centred 0.02 inside the nose and 0.2 deep, the bumper reaches 0.08 beyond it; the extra 0.04
    // of width shows as 0.02 on each flank.
    body.child(part(p + "_bumper_f", "Front Bumper", "box", "trim", {0, 0.58f, ends.front - 0.02f},
                    {ends.halfWidth * 2 + 0.04f, 0.2f, 0.2f}));
    body.child(part(p + "_bumper_r", "Rear Bumper", "box", "trim", {0, 0.58f, ends.rear + 0.02f},
                    {ends.halfWidth * 2 + 0.04f, 0.2f, 0.2f}));
    body.child(part(p + "_grille", "Grille", "box", "grille",
                    {0, ends.frontLamp - 0.06f, ends.front}, {0.7f, 0.14f, 0.04f}));
    for (float side : {-1.f, 1.f})
        body.child(
            part(p + (side < 0 ? "_mirror_l" : "_mirror_r"), "Mirror", "box", v.paint,
                 {side * (ends.halfWidth + 0.06f), bodyEnds(v.style).frontLamp + 0.35f, 0.75f},
                 {0.14f, 0.1f, 0.08f}));
    return body;
}

// Cabin: tinted glass leaning in to a painted roof.
Obj carCabin(const std::string& p, const VehiclePlan& v) {
    const std::string shape = std::string("car_") + styleName(v.style);
    Obj cabin(p + "_cabin", "Cabin");
    cabin.child(meshPart(p + "_glass", "Windows", shape + "_glass", "glass"));
    cabin.child(meshPart(p + "_roof", "Roof", shape + "_roof", v.paint));
    return cabin;
}

}  // namespace

// `groundY` is a height in the parent's frame, not the world's. The plane is itself a painted
// shadow, so it casts none, which would darken the ground twice, and receives none.
Obj contactShadow(const std::string& prefix, float width, float length, float groundY) {
    Obj o(prefix + "_contactshadow", "Contact Shadow");
    o.at({0, groundY, 0}).scale({width, 1, length});
    o.add(component("MeshFilter", {{"primitive", "plane"}}));
    o.add(component("MeshRenderer", {{"materials", Json::array({assetRef("contactshadow")})},
                                     {"castShadows", false},
                                     {"receiveShadows", false}}));
    return o;
}

Obj car(const VehiclePlan& v) {
    const std::string& p = v.id;
    Obj root(p, v.name);
    // The lift lets the car settle onto its wheels: fully extended they reach down to 0.7 - 0.3 -
    // 0.35 = 0.05 above the root, so they start 0.25 above the plan's position.
    root.at(v.position + V3{0, 0.2f, 0}).rot({0, v.heading, 0}).tag("Player").inactive();
    root.add(component("Rigidbody",
                       {{"mass", 1200}, {"centerOfMass", vec({0, v.centerOfMassHeight, 0})}}));
    // The box spans heights 0.65 to 1.25. Even with the suspension fully compressed the tyres
    // reach down to 0.35, so the wheels carry the car and its belly stays clear of the road.
    root.add(boxCollider({1.8f, 0.6f, 4.f}, {0, 0.95f, 0}));
    // These ids belong to objects made further down: `mounts` supplies the wheel keys and
    // wheelModel() gets the same id with "_m" added.
    root.add(component("CarController", {{"canControl", false},
                                         {"frontLeftWheel", objRef(p + "_fl")},
                                         {"frontRightWheel", objRef(p + "_fr")},
                                         {"rearLeftWheel", objRef(p + "_rl")},
                                         {"rearRightWheel", objRef(p + "_rr")},
                                         {"frontLeftWheelModel", objRef(p + "_fl_m")},
                                         {"frontRightWheelModel", objRef(p + "_fr_m")},
                                         {"rearLeftWheelModel", objRef(p + "_rl_m")},
                                         {"rearRightWheelModel", objRef(p + "_rr_m")}}));
    // Hit sound for the failure checks.
    root.add(component("AudioSource", {{"clip", assetRef("hit")}, {"playOnAwake", false}}));

    // The numbers beside these calls are child positions under the root, so a new part belongs
    // after them or inside one of them.
    root.child(driver(p, {-0.38f, 1.0f, -0.2f}));  // 0
    root.child(carBody(p, v));                     // 1
    root.child(carCabin(p, v));                    // 2
    Obj lights(p + "_lamps", "Lamps");             // 3
    const BodyEnds ends = bodyEnds(v.style);
    for (float side : {-1.f, 1.f}) {
        // Lamps sit about two thirds of the way out from the centre line: a half width of 0.9
        // would give 0.594 on either side.
        const float x = side * ends.halfWidth * 0.66f;
        lights.child(part(p + (side < 0 ? "_hl_l" : "_hl_r"), "Head Lamp", "sphere", "headlamp",
                          {x, ends.frontLamp, ends.front - 0.04f}, {0.34f, 0.13f, 0.1f}));
        lights.child(part(p + (side < 0 ? "_tl_l" : "_tl_r"), "Tail Lamp", "box", "taillamp",
                          {x, ends.rearLamp, ends.rear + 0.02f}, {0.34f, 0.12f, 0.06f}));
    }
    root.child(std::move(lights));
    Obj wheels(p + "_wheels", "Wheels");  // 4
    // The 1.3 fore and aft is repeated in carBody() for the wheel arches; move both together.
    const struct {
        const char* key;
        const char* name;
        V3 at;
    } mounts[] = {{"fl", "Front Left", {-0.8f, 0.7f, 1.3f}},
                  {"fr", "Front Right", {0.8f, 0.7f, 1.3f}},
                  {"rl", "Rear Left", {-0.8f, 0.7f, -1.3f}},
                  {"rr", "Rear Right", {0.8f, 0.7f, -1.3f}}};
    for (const auto& m : mounts) {
        Obj w(p + "_" + m.key, m.name);
        w.at(m.at);
        w.add(component("WheelCollider",
                        {{"radius", 0.35}, {"mass", 20}, {"suspensionDistance", 0.3}}));
        w.child(wheelModel(p + "_" + m.key + "_m", m.at.x < 0 ? -1.f : 1.f));
        wheels.child(std::move(w));
    }
    root.child(std::move(wheels));
    Obj headlights(p + "_headlights", "Headlights");  // 5
    headlights.at({0, 0.9f, 2.2f});
    headlights.add(component(
        "Light", {{"lightType", "spot"}, {"intensity", 1.4}, {"range", 25}, {"spotAngle", 50}}));
    root.child(std::move(headlights));
    Obj exhaust(p + "_exhaust", "Exhaust");  // 6: turned round, so its smoke leaves backwards
    exhaust.at({0.5f, 0.45f, -2.15f}).rot({0, 180, 0});
    exhaust.add(component("ParticleSystem", {{"emissionRate", 8},
                                             {"color", rgba(0.6f, 0.6f, 0.6f, 0.5f)},
                                             {"startSize", 0.25},
                                             {"startSpeed", 0.6},
                                             {"startLifetime", 1.2}}));
    // Dust thrown up behind the rear wheels, more the faster the car goes.
    for (float x : {-0.3f, 1.3f}) {
        // The names look swapped because the exhaust is turned half round, which mirrors x: local
        // -0.3 lands at 0.5 + 0.3 = 0.8, the car's right, and 1.3 at 0.5 - 1.3 = -0.8, its left.
        Obj dust(p + (x < 0 ? "_dust_r" : "_dust_l"), "Dust");
        // In the car's frame this is z = -2.15 + 0.85 = -1.3, level with the rear axle, and 0.1
        // up, near the foot of the tyres.
        dust.at({x, -0.35f, -0.85f}).rot({-20, 0, 0});
        dust.add(component("ParticleSystem", {{"emissionRate", 0},
                                              {"rateOverSpeed", 0.8},
                                              {"color", rgba(0.72f, 0.66f, 0.56f, 0.35f)},
                                              {"startSize", 0.5},
                                              {"startSpeed", 1.2},
                                              {"startLifetime", 0.9}}));
        // Hung on the exhaust rather than the root, the dust leaves the root's child positions
        // alone, but it also goes off whenever the exhaust object does.
        exhaust.child(std::move(dust));
    }
    root.child(std::move(exhaust));
    root.child(engineSound(p + "_engine"));  // 7
    // Added last because it is optional: with or without it, children 0 to 7 keep their places.
    if (v.orbitCamera) root.child(orbitCamera(p, p));
    return root;
}

void vehicleAssets(Json& assets) {
    const struct {
        const char* name;
        Json color;
    } mats[] = {{"paint0", rgba(0.8f, 0.1f, 0.1f)},    {"paint1", rgba(0.1f, 0.3f, 0.8f)},
                {"paint2", rgba(0.95f, 0.95f, 0.95f)}, {"paint3", rgba(0.1f, 0.1f, 0.12f)},
                {"paint4", rgba(0.95f, 0.7f, 0.1f)},   {"paint5", rgba(0.2f, 0.6f, 0.25f)},
                {"tyre", rgba(0.08f, 0.08f, 0.08f)},   {"shirt", rgba(0.2f, 0.35f, 0.7f)},
                {"skin", rgba(0.9f, 0.72f, 0.58f)},    {"helmet", rgba(0.95f, 0.95f, 0.95f)},
                {"police", rgba(0.1f, 0.12f, 0.3f)},   {"cab", rgba(0.25f, 0.25f, 0.28f)},
                {"rim", rgba(0.78f, 0.8f, 0.83f)},     {"hub", rgba(0.35f, 0.36f, 0.4f)},
                {"trim", rgba(0.12f, 0.12f, 0.13f)},   {"grille", rgba(0.05f, 0.05f, 0.06f)}};
    // Assigning by name replaces an existing entry, so names must be unique across everything
    // written to `assets`.
    for (const auto& m : mats) assets[m.name] = {{"type", "Material"}, {"color", m.color}};
    // Tinted glass with a faint sky reflection.
    assets["glass"] = {{"type", "Material"},
                       {"color", rgba(0.14f, 0.2f, 0.28f)},
                       {"emission", rgba(0.05f, 0.08f, 0.12f)}};
    assets["headlamp"] = {
        {"type", "Material"}, {"color", rgba(1, 1, 0.9f)}, {"emission", rgba(1, 1, 0.85f)}};
    assets["taillamp"] = {{"type", "Material"},
                          {"color", rgba(0.9f, 0.05f, 0.05f)},
                          {"emission", rgba(0.9f, 0.05f, 0.02f)}};
    // Soft darkening where a vehicle meets the ground.
    assets["contactshadow"] = {
        {"type", "Material"}, {"color", rgba(0, 0, 0, 0.55f)}, {"texture", "fx/smoke"}};
    // And under parked cars and the truck.
    assets["groundcontact"] = {
        {"type", "Material"}, {"color", rgba(0, 0, 0, 0.5f)}, {"texture", "fx/contact"}};
    carShapeAssets(assets);
    assets["sirenred"] = {
        {"type", "Material"}, {"color", rgba(1, 0.1f, 0.1f)}, {"emission", rgba(1, 0, 0)}};
    assets["sirenblue"] = {
        {"type", "Material"}, {"color", rgba(0.1f, 0.2f, 1)}, {"emission", rgba(0, 0.1f, 1)}};
    assets["engine"] = {
        {"type", "AudioClip"}, {"kind", "engine"}, {"frequency", 70}, {"duration", 2}};
    assets["hit"] = {{"type", "AudioClip"}, {"kind", "noise"}, {"duration", 0.25}};
}

}  // namespace scenegen
