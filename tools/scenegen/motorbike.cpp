/*
 * Builds a rideable motorbike as a tree of scene objects, with the camera, dials, skid marks and
 * assets that go with it. motorbike() makes the root with its physics and scripts, then hangs the
 * drawn body, sounds, probe, contact points and views under it. The scripts are tied to those
 * parts by id strings made from the bike's id and a suffix, so a suffix changed in one place must
 * change in the other. Child order matters too, and the index comments record it. The camera and
 * its dials are tied together in the same way by an id of their own.
 */
#include "motorbike.hpp"

namespace scenegen {

namespace {

// Riding feel: a light bike on light wheels, so the throttle gets it going briskly and the
// brakes stop it within a few metres. Let go of the throttle, it rolls on and slows gently
// (about 1.5 m/s^2) with its wheels turning, so it still steers.
constexpr float kBodyMass = 180;
constexpr float kWheelMass = 12;
// Used for the drawn tyre, the spare sphere collider and the BikeHandler radius, so the wheel that
// is seen and the one that is simulated stay the same size.
constexpr float kWheelRadius = 0.32f;
constexpr float kTravel = 0.15f;
// The axles stand at z 0.72 and -0.72, 1.44 apart. The swingarm and the probe have positions
// written out to suit this value, so they need moving along with it.
constexpr float kWheelBase = 0.72f;  // front and rear axles' distance from the centre
constexpr float kAxleHeight = 0.5f;  // above the root; the suspension settles it lower
constexpr float kBikePower = 8;
constexpr float kBoostPower = 10;
constexpr float kGrip = 2.5f;
constexpr float kBrake = 700;
constexpr float kCoastBrake = 30;
// Full lock up to 32 km/h, less above: a turn of about 4 m at lane speeds, a touch wider the
// faster it goes. Less lock than this and the tightest bays cannot be reached.
constexpr float kSteer = 24;

// Makes one drawn primitive. The material is passed on by name only, so an asset function has to
// add it to the scene as well.
Obj part(const std::string& id, std::string name, std::string_view primitive,
         std::string_view material, V3 at, V3 size, V3 rotation = {}) {
    Obj o(id, std::move(name));
    o.at(at).scale(size);
    if (rotation.x != 0 || rotation.y != 0 || rotation.z != 0) o.rot(rotation);
    shape(o, primitive, material);
    return o;
}

// Makes an object with a single AudioSource. A looping source with playOnAwake set and volume 0 is
// already running silently, so a change of volume alone is enough to make it heard.
Obj sound(const std::string& id, std::string name, std::string_view clip, bool loop, float volume,
          bool playOnAwake) {
    Obj o(id, std::move(name));
    o.add(component("AudioSource", {{"clip", assetRef(clip)},
                                    {"loop", loop},
                                    {"volume", volume},
                                    {"playOnAwake", playOnAwake}}));
    return o;
}

// A wheel model on its axle: the model spins about x, the axle moves up and down.
Obj axle(const std::string& p, const std::string& key, std::string name, float z) {
    Obj a(p + "_axle_" + key, name + " Axle");
    // z is relative to the parent: 0 for the front axle, whose fork already stands at kWheelBase,
    // and -kWheelBase for the rear one, which hangs straight on the body.
    a.at({0, kAxleHeight, z});
    Obj w(p + "_wheel_" + key, name + " Wheel");
    // Takes the contact from the wheel collider while the rider is down.
    w.add(component("SphereCollider", {{"radius", kWheelRadius}, {"enabled", false}}));
    // The tyre's diameter, 0.64. The rim takes 0.62 of it, about 0.4, and the spoke 0.6, about
    // 0.38, so both stay inside the tyre's edge. Turning the cylinders 90 degrees about z lays
    // their axis along x, the axis the wheel spins about.
    const float d = kWheelRadius * 2;
    w.child(
        part(w.id() + "_tyre", "Tyre", "cylinder", "tyre", {0, 0, 0}, {d, 0.14f, d}, {0, 0, 90}));
    w.child(part(w.id() + "_rim", "Rim", "cylinder", "chrome", {0, 0, 0},
                 {d * 0.62f, 0.16f, d * 0.62f}, {0, 0, 90}));
    w.child(part(w.id() + "_spoke", "Spoke", "box", "tyre", {0, 0, 0}, {0.17f, 0.05f, d * 0.6f}));
    a.child(std::move(w));
    // The hub belongs to the axle and not to the wheel, so it follows the suspension but does not
    // spin.
    a.child(part(a.id() + "_hub", "Hub", "cylinder", "chrome", {0, 0, 0}, {0.1f, 0.2f, 0.1f},
                 {0, 0, 90}));
    return a;
}

// The rider's origin is the bike's own, so limb positions can be read against the tank, seat and
// handlebar without conversion. The object is handed to both BikeHandler and BikeAnimation by its
// id.
Obj rider(const VehiclePlan& v) {
    const std::string& p = v.id;
    Obj r(p + "_rider", "Rider");
    r.at({0, 0, 0});
    // The ragdoll: one body that is kinematic while seated and falls free after a crash.
    r.add(component("Rigidbody", {{"mass", 70}, {"isKinematic", true}}));
    // A height of 1.3 round y 1.25 covers 0.6 to 1.9, from the shins to the upper part of the
    // helmet. The boots, at 0.46, are drawn below it.
    r.add(component("CapsuleCollider",
                    {{"radius", 0.25}, {"height", 1.3}, {"center", vec({0, 1.25f, -0.2f})}}));
    r.add(component("Animator"));
    const std::string top = v.police ? "police" : "shirt";
    r.child(part(p + "_torso", "Torso", "capsule", top, {0, 1.35f, -0.22f}, {0.42f, 0.36f, 0.3f},
                 {18, 0, 0}));
    r.child(
        part(p + "_helmet", "Helmet", "sphere", "helmet", {0, 1.85f, -0.08f}, {0.3f, 0.3f, 0.32f}));
    r.child(part(p + "_visor", "Visor", "box", "glass", {0, 1.86f, 0.07f}, {0.22f, 0.1f, 0.04f}));
    // Only x is mirrored, so both sides share height, depth and tilt: the arms stand at x -0.24
    // and 0.24. The suffix keeps the ids of the two sides apart.
    for (float side : {-1.f, 1.f}) {
        const std::string s = side < 0 ? "_l" : "_r";
        r.child(part(p + "_arm" + s, "Arm", "capsule", top, {side * 0.24f, 1.3f, 0.16f},
                     {0.11f, 0.3f, 0.11f}, {-56, 0, 0}));
        r.child(part(p + "_thigh" + s, "Thigh", "capsule", "jeans", {side * 0.17f, 0.98f, -0.05f},
                     {0.14f, 0.26f, 0.14f}, {80, 0, 0}));
        r.child(part(p + "_shin" + s, "Shin", "capsule", "jeans", {side * 0.2f, 0.68f, 0.14f},
                     {0.12f, 0.24f, 0.12f}, {-15, 0, 0}));
        // Forearms reach the bar; gloves and boots in black.
        r.child(part(p + "_forearm" + s, "Forearm", "capsule", top, {side * 0.26f, 1.2f, 0.42f},
                     {0.1f, 0.2f, 0.1f}, {-80, 0, 0}));
        r.child(part(p + "_glove" + s, "Glove", "sphere", "tyre", {side * 0.27f, 1.18f, 0.6f},
                     {0.11f, 0.1f, 0.12f}));
        r.child(part(p + "_boot" + s, "Boot", "box", "tyre", {side * 0.2f, 0.46f, 0.2f},
                     {0.12f, 0.12f, 0.24f}));
    }
    return r;
}

// Builds the children in a fixed order, because the game picks some of them by position. The
// police lights take index 7 only on a police bike, which makes the rider 7 on a plain bike and 8
// on a police one; that is why the rider has to stay last. Put new parts inside an existing child
// rather than between two of them.
Obj mainBody(const VehiclePlan& v) {
    const std::string& p = v.id;
    Obj body(p + "_body", "MainBody");
    Obj frame(p + "_frame", "Frame");  // 0
    frame.child(part(p + "_tank", "Tank", "capsule", v.paint, {0, 0.92f, 0.2f}, {0.34f, 0.3f, 0.3f},
                     {90, 0, 0}));
    frame.child(part(p + "_seat", "Seat", "box", "seat", {0, 0.9f, -0.28f}, {0.28f, 0.1f, 0.62f}));
    frame.child(part(p + "_engineblock", "Engine", "box", "chrome", {0, 0.56f, 0.0f},
                     {0.3f, 0.32f, 0.42f}));
    frame.child(part(p + "_spine", "Spine", "box", v.paint, {0, 0.74f, 0.05f}, {0.12f, 0.1f, 1.0f},
                     {12, 0, 0}));
    frame.child(part(p + "_tail", "Tail", "wedge", v.paint, {0, 0.86f, -0.7f}, {0.26f, 0.16f, 0.4f},
                     {0, 180, 0}));
    // The swingarm turns about its pivot to follow the rear axle up and down the suspension;
    // `position` takes out the pivot's offset to the side. The arm reaches back to the axle.
    Obj swingarm(p + "_swingarm", "Swingarm");
    // The pivot sits 0.12 to the side, and the -0.12 given to RearLookAt cancels exactly that;
    // change the two together. The rear axle it aims at is built further down, and only its id is
    // needed here.
    swingarm.at({0.12f, 0.55f, -0.11f});
    swingarm.add(component("RearLookAt",
                           {{"target", objRef(p + "_axle_b")}, {"position", vec({-0.12f, 0, 0})}}));
    // From the pivot at z -0.11 to the rear axle at -0.72 is 0.61. The box is 0.62 long and
    // centred at -0.31, so it starts at the pivot and ends at the axle.
    swingarm.child(
        part(p + "_swingarm_arm", "Arm", "box", "chrome", {0, 0, -0.31f}, {0.05f, 0.06f, 0.62f}));
    frame.child(std::move(swingarm));
    frame.child(part(p + "_exhaustpipe", "Exhaust", "cylinder", "chrome", {0.2f, 0.48f, -0.45f},
                     {0.1f, 0.35f, 0.1f}, {96, 0, 0}));
    frame.child(contactShadow(p, 0.9f, 2.3f, 0.02f));
    body.child(std::move(frame));

    Obj steer(p + "_steer", "Fork");  // 1: the handlebar and fork, turned with the front wheel
    // The origin stands over the front axle, so a turn of this object swings the fork, lamp and
    // wheel about that point instead of the bike's centre. The children's z counts from here: the
    // lamp at 0.06 is at 0.78 on the bike.
    steer.at({0, 0, kWheelBase});
    steer.child(part(p + "_fork_l", "Fork Tube", "cylinder", "chrome", {-0.1f, 0.78f, -0.08f},
                     {0.05f, 0.32f, 0.05f}, {-20, 0, 0}));
    steer.child(part(p + "_fork_r", "Fork Tube", "cylinder", "chrome", {0.1f, 0.78f, -0.08f},
                     {0.05f, 0.32f, 0.05f}, {-20, 0, 0}));
    steer.child(part(p + "_bar", "Handlebar", "cylinder", "tyre", {0, 1.1f, -0.22f},
                     {0.05f, 0.36f, 0.05f}, {0, 0, 90}));
    steer.child(part(p + "_lamp", "Head Lamp", "sphere", "headlamp", {0, 0.98f, 0.06f},
                     {0.18f, 0.16f, 0.12f}));
    steer.child(
        part(p + "_fender", "Fender", "box", v.paint, {0, 0.86f, 0.02f}, {0.16f, 0.04f, 0.4f}));
    steer.child(axle(p, "f", "Front", 0));
    // A fairing round the lamp, with a short screen above it.
    steer.child(part(p + "_fairing", "Fairing", "sphere", v.paint, {0, 1.0f, -0.1f},
                     {0.42f, 0.36f, 0.34f}));
    steer.child(part(p + "_screen", "Screen", "box", "glass", {0, 1.2f, -0.12f},
                     {0.32f, 0.2f, 0.02f}, {-28, 0, 0}));
    body.child(std::move(steer));

    // 2 and 3: the parts the game hides on pause, at the goal and on a fall.
    body.child(part(p + "_topbox", "Top Box", "box", v.police ? "police" : "cab",
                    {0, 1.05f, -0.78f}, {0.36f, 0.3f, 0.3f}));
    // Index 3 is filled on either kind of bike, by a light bar or by saddlebags, so the indexes
    // after it do not shift.
    Obj extra(p + "_extra", v.police ? "Light Bar" : "Saddlebags");
    if (v.police) {
        // These spheres are only the lamps' shells. The light itself comes from the Police Lights
        // object at index 7, whose sources sit 0.03 higher.
        extra.child(part(p + "_siren_r", "Red", "sphere", "sirenred", {-0.14f, 1.27f, -0.78f},
                         {0.12f, 0.12f, 0.12f}));
        extra.child(part(p + "_siren_b", "Blue", "sphere", "sirenblue", {0.14f, 1.27f, -0.78f},
                         {0.12f, 0.12f, 0.12f}));
    } else {
        for (float side : {-1.f, 1.f})
            extra.child(part(p + (side < 0 ? "_bag_l" : "_bag_r"), "Bag", "box", "seat",
                             {side * 0.24f, 0.78f, -0.55f}, {0.12f, 0.26f, 0.36f}));
    }
    body.child(std::move(extra));

    body.child(axle(p, "b", "Rear", -kWheelBase));  // 4
    Obj brake(p + "_brakelight", "Brake Light");    // 5
    brake.at({0, 0.95f, -0.92f});
    // Dark to begin with, at intensity 0. motorbike() passes this Light to BikeHandler as its
    // brake light, while the lamp box below is drawn whether the light is lit or not.
    brake.add(component(
        "Light",
        {{"lightType", "point"}, {"color", rgba(1, 0.1f, 0.05f)}, {"intensity", 0}, {"range", 3}}));
    brake.child(
        part(p + "_taillamp", "Tail Lamp", "box", "taillamp", {0, 0, 0}, {0.16f, 0.06f, 0.04f}));
    body.child(std::move(brake));
    Obj head(p + "_headlight", "Headlight");  // 6
    // Hung on the body and not on the fork, so the beam does not swing with the handlebar. At z
    // 0.85 it is just ahead of the drawn lamp, which is centred at 0.78.
    head.at({0, 1.0f, 0.85f});
    head.add(component(
        "Light", {{"lightType", "spot"}, {"intensity", 1.2}, {"range", 18}, {"spotAngle", 45}}));
    body.child(std::move(head));
    if (v.police) {
        Obj lights(p + "_police", "Police Lights");  // 7
        // The names become part of the ids _pl_red and _pl_blue that PoliceLights refers to. They
        // are char pointers, so they are wrapped in std::string below to compare the text and not
        // the addresses.
        for (const char* c : {"red", "blue"}) {
            Obj l(p + "_pl_" + c, c);
            l.at({std::string(c) == "red" ? -0.14f : 0.14f, 1.3f, -0.78f});
            l.add(component("Light",
                            {{"lightType", "point"},
                             {"color", std::string(c) == "red" ? rgba(1, 0, 0) : rgba(0, 0.2f, 1)},
                             {"intensity", 2},
                             {"range", 5}}));
            lights.child(std::move(l));
        }
        body.child(std::move(lights));
    }
    body.child(rider(v));  // last
    return body;
}

}  // namespace

// The root is returned inactive, so the bike neither shows nor runs until something activates it.
// Two bikes in one scene need different ids, since the id of every part starts with v.id.
Obj motorbike(const VehiclePlan& v) {
    const std::string& p = v.id;
    Obj root(p, v.name);
    // The lift of 0.1 and the axle height of 0.5, less the wheel radius of 0.32, put the tyres'
    // lowest point 0.28 above the given position. The bike so drops onto its suspension instead of
    // starting inside the ground.
    root.at(v.position + V3{0, 0.1f, 0}).rot({0, v.heading, 0}).tag("Player").inactive();
    // Rotation about z is frozen, so a knock cannot roll the bike onto its side, and the centre of
    // mass lies 0.6 below the root to steady it further.
    root.add(component("Rigidbody", {{"mass", kBodyMass},
                                     {"drag", 0.1},
                                     {"angularDrag", 10},
                                     {"centerOfMass", vec({0, -0.6f, 0})},
                                     {"freezeRotationZ", true}}));
    // The goal disables this box; it keeps the bike off walls without touching the ground.
    root.add(boxCollider({0.6f, 0.7f, 1.9f}, {0, 1.0f, 0}));
    const std::string body = p + "_body", sounds = p + "_sounds";
    // Each reference repeats an id made in axle(), rider(), mainBody() or further down in this
    // method. A reference with a colon picks that component of the object; one without it means
    // the object itself. The Particle list follows the order front, rear, and fills its other two
    // places with null.
    root.add(component(
        "BikeHandler",
        {{"activeControl", true},
         {"bikeWheels.wheels.wheelFront", objRef(p + "_wheel_f")},
         {"bikeWheels.wheels.wheelBack", objRef(p + "_wheel_b")},
         {"bikeWheels.wheels.AxleFront", objRef(p + "_axle_f")},
         {"bikeWheels.wheels.AxleBack", objRef(p + "_axle_b")},
         {"bikeWheels.setting.Radius", kWheelRadius},
         {"bikeWheels.setting.Weight", kWheelMass},
         {"bikeWheels.setting.Distance", kTravel},
         {"bikeLights.brakeLights", Json::array({objRef(p + "_brakelight") + ":Light"})},
         {"bikeSounds.IdleEngine", objRef(p + "_snd_idle") + ":AudioSource"},
         {"bikeSounds.LowEngine", objRef(p + "_snd_low") + ":AudioSource"},
         {"bikeSounds.HighEngine", objRef(p + "_snd_high") + ":AudioSource"},
         {"bikeSounds.lowCrash", objRef(p + "_snd_crash") + ":AudioSource"},
         {"bikeSounds.nitro", objRef(p + "_snd_nitro") + ":AudioSource"},
         {"bikeSounds.switchGear", objRef(p + "_snd_gear") + ":AudioSource"},
         {"bikeParticles.brakeParticlePrefab", objRef(p + "_contact")},
         {"Particle",
          Json::array({objRef(p + "_contact_f"), objRef(p + "_contact_b"), nullptr, nullptr})},
         {"bikeSetting.hitGround.brakeSound", Json::array({assetRef("skid")})},
         {"bikeSetting.hitGround.groundSound", Json::array({assetRef("rolling")})},
         {"bikeSetting.hitGround.grounded", Json::array({true})},
         {"bikeSetting.bikerMan", objRef(p + "_rider")},
         {"bikeSetting.cameraSwitchView",
          Json::array({objRef(p + "_view0"), objRef(p + "_view1")})},
         {"bikeSetting.MainBody", objRef(body)},
         {"bikeSetting.bikeSteer", objRef(p + "_steer")},
         // Torque the tyres can take without spinning, more grip, brakes short of locking and
         // a top speed of 10 m/s for the lanes: 0-6.8 m/s in 2 s, stops from 10 m/s in 3.8 m.
         {"bikeSetting.bikePower", kBikePower},
         {"bikeSetting.shiftPower", kBoostPower},
         {"bikeSetting.stiffness", kGrip},
         {"bikeSetting.brakePower", kBrake},
         {"bikeSetting.coastBrake", kCoastBrake},
         {"bikeSetting.maxSteerAngle", kSteer},
         {"bikeSetting.LimitForwardSpeed", 27},
         // Full lean needs speed 100; at the lanes' 27 this leans about 24 degrees.
         {"bikeSetting.maxTurn", 3},
         {"bikeSetting.LimitBackwardSpeed", 15}}));
    // Shares the crash source with BikeHandler's lowCrash, so both scripts work on one
    // AudioSource.
    root.add(
        component("BikeAnimation", {{"myBike", objRef(p)},
                                    {"player", objRef(p + "_rider")},
                                    {"eventPoint", objRef(p + "_probe")},
                                    {"crashSound", objRef(p + "_snd_crash") + ":AudioSource"}}));
    // Added for police bikes only, because the two lights it refers to exist only there. It starts
    // switched off.
    if (v.police)
        root.add(component("PoliceLights",
                           {{"activeLight", false},
                            {"RedLights", Json::array({objRef(p + "_pl_red") + ":Light"})},
                            {"BlueLights", Json::array({objRef(p + "_pl_blue") + ":Light"})},
                            {"policeAudioClips", Json::array({assetRef("siren")})}}));

    // The root's children also keep a fixed order. The orbit camera is the one optional child and
    // comes last, so leaving it out does not move the others.
    root.child(mainBody(v));  // 0
    Obj s(sounds, "Sounds");  // 1
    s.child(sound(p + "_snd_idle", "IdleEngine", "engine", true, 0.6f, true));
    s.child(sound(p + "_snd_low", "LowEngine", "engine", true, 0.3f, true));
    // Runs from the start like the two loops above, but at volume 0, so it can be brought in
    // without a fresh start of the clip.
    s.child(sound(p + "_snd_high", "HighEngine", "enginehigh", true, 0, true));
    s.child(sound(p + "_snd_crash", "Crash", "hit", false, 0.8f, false));
    s.child(sound(p + "_snd_nitro", "Nitro", "nitro", true, 0, false));
    s.child(sound(p + "_snd_gear", "Gear", "gear", false, 0.5f, false));
    root.child(std::move(s));
    Obj probe(p + "_probe", "EventPoint");  // 2
    // The front tyre reaches z 0.72 + 0.32 = 1.04 and the body's box 0.95, so the probe at 1.15 is
    // ahead of both. Keep it there if the wheelbase or the wheel size grows.
    probe.at({0, 0.7f, 1.15f});
    root.child(std::move(probe));
    Obj contact(p + "_contact", "WheelContacts");  // 3
    for (const char* k : {"f", "b"}) {
        Obj c(p + "_contact_" + k, std::string(k) == "f" ? "Front Contact" : "Rear Contact");
        c.at({0, 0, std::string(k) == "f" ? kWheelBase : -kWheelBase});
        // Silent and without a clip here: the skid and rolling clips are listed in BikeHandler's
        // hitGround settings.
        c.add(component("AudioSource", {{"loop", true}, {"volume", 0}, {"playOnAwake", false}}));
        contact.child(std::move(c));
    }
    root.child(std::move(contact));
    // Empty markers, not cameras. They are children of the root and so travel with the bike, and
    // BikeHandler gets them in this order as its switchable views.
    Obj views(p + "_views", "Views");  // 4
    Obj v0(p + "_view0", "Chase High");
    v0.at({0, 3.2f, -5.5f}).rot({22, 0, 0});
    Obj v1(p + "_view1", "Cockpit");
    // Close to the helmet, which is at y 1.85, and tilted down 12 degrees to look over the
    // handlebar.
    v1.at({0, 1.75f, -0.2f}).rot({12, 0, 0});
    views.child(std::move(v0));
    views.child(std::move(v1));
    root.child(std::move(views));
    if (v.orbitCamera) {  // 5
        Obj o(p + "_orbit", "OrbitCamera");
        o.at({0, 3.2f, -7.5f}).rot({15, 0, 0}).inactive();
        // Depth 2 against the riding camera's 1, so once switched on this one draws over it.
        o.add(component(
            "Camera",
            {{"fieldOfView", 55}, {"depth", 2}, {"clearColor", rgba(0.55f, 0.72f, 0.9f)}}));
        o.add(component("camrotate", {{"Target", objRef(p)}, {"speed", 3.5}}));
        root.child(std::move(o));
    }
    return root;
}

// The id is the camera's, not the bike's. The needle, boost bar and texts it refers to are made by
// bikeDials, which must be called with the same id, as bikeCamera does.
Json bikeCameraComponent(const std::string& id, int lineOfSightMask) {
    // High and pitched down, so the rider sits below the road a few metres ahead.
    return component("BikeCamera", {{"distance", 5.5},
                                    {"height", 2.5},
                                    {"Angle", 22},
                                    {"lineOfSightMask", lineOfSightMask},
                                    {"BikeUI.tachometerNeedle", objRef(id + "_needle") + ":Image"},
                                    {"BikeUI.barShiftGUI", objRef(id + "_boost") + ":Image"},
                                    {"BikeUI.speedText", objRef(id + "_speed") + ":Text"},
                                    {"BikeUI.GearText", objRef(id + "_gear") + ":Text"}});
}

Obj bikeDials(const std::string& id) {
    Obj dials(id + "_dials", "Dials");
    // Under the level's own canvas, so the pause, failure and success panels dim the dial and
    // the camera button above it stays in sight.
    dials.add(component("Canvas", {{"sortOrder", -1}}));
    // Offsets are measured from the named anchor to the panel's left and top edges: -240 with a
    // width of 220 leaves 20 units free at the right of the screen.
    Obj dial(id + "_dial", "Tachometer");
    // Under the camera button, clear of the top row.
    dial.add(rect("top-right", -240, 210, 220, 110)).add(image(rgba(0, 0, 0, 0.55f)));
    Obj needle(id + "_needle", "Needle");
    needle.add(rect("bottom", -3, -100, 6, 80)).add(image(rgba(1, 0.3f, 0.2f)));
    dial.child(std::move(needle));
    Obj speed(id + "_speed", "Speed");
    // Shows 0 at first, as the gear shows N. BikeCamera holds both texts by id, so these ids have
    // to match the ones in bikeCameraComponent.
    speed.add(rect("top-left", 10, 8, 90, 40)).add(text("0", 30, rgba(1, 1, 1), "middle-left"));
    dial.child(std::move(speed));
    Obj gear(id + "_gear", "Gear");
    gear.add(rect("top-right", -60, 8, 50, 40)).add(text("N", 30));
    dial.child(std::move(gear));
    // What the two readouts are.
    Obj speedUnit(id + "_speedunit", "SpeedUnit");
    speedUnit.add(rect("top-left", 10, 48, 90, 24))
        .add(text("km/h", 18, rgba(0.8f, 0.8f, 0.85f), "middle-left"));
    dial.child(std::move(speedUnit));
    Obj gearCaption(id + "_gearcaption", "GearCaption");
    gearCaption.add(rect("top-right", -80, 48, 70, 24))
        .add(text("GEAR", 18, rgba(0.8f, 0.8f, 0.85f)));
    dial.child(std::move(gearCaption));
    Obj boost(id + "_boost", "Boost");
    // As wide as the dial, 220, and 8 high along its lower edge. A new dial width has to be
    // repeated here.
    boost.add(rect("bottom-left", 0, -8, 220, 8)).add(image(rgba(0.2f, 0.7f, 1)));
    dial.child(std::move(boost));
    dials.child(std::move(dial));
    return dials;
}

// Gives one id to the camera object, its component and the dials, which is what makes their
// references meet. The dials are a child of the inactive camera, so they appear and vanish with
// it.
Obj bikeCamera(const std::string& id, int lineOfSightMask) {
    Obj cam(id, "BikeCamera");
    cam.at({0, 4, -8}).inactive();
    cam.add(component(
        "Camera", {{"fieldOfView", 60}, {"depth", 1}, {"clearColor", rgba(0.55f, 0.72f, 0.9f)}}));
    cam.add(bikeCameraComponent(id, lineOfSightMask));
    cam.child(bikeDials(id));
    return cam;
}

// The id is fixed and carries no prefix, so a scene can take just one of these. Its material,
// skidmark, is added by motorbikeAssets.
Obj skidmarks() {
    Obj o("skidmarks", "Skidmarks");
    o.add(component("MeshFilter", {{"primitive", "custom"}}));
    o.add(component("MeshRenderer", {{"materials", Json::array({assetRef("skidmark")})}}));
    o.add(component("Skidmarks"));
    return o;
}

// Adds only what the bike needs beyond the shared assets. Materials such as tyre, glass and
// helmet, and the clips engine and hit, are used above but not added here, so the scene has to get
// them from other asset functions. An entry that already has one of these names is replaced,
// except for siren.
void motorbikeAssets(Json& assets) {
    const struct {
        const char* name;
        Json color;
    } mats[] = {{"chrome", rgba(0.7f, 0.72f, 0.75f)},
                {"seat", rgba(0.12f, 0.1f, 0.09f)},
                {"jeans", rgba(0.16f, 0.2f, 0.35f)},
                {"skidmark", rgba(0.05f, 0.05f, 0.05f)}};
    for (const auto& m : mats) assets[m.name] = {{"type", "Material"}, {"color", m.color}};
    assets["enginehigh"] = {
        {"type", "AudioClip"}, {"kind", "engine"}, {"frequency", 110}, {"duration", 2}};
    assets["nitro"] = {{"type", "AudioClip"}, {"kind", "noise"}, {"duration", 1.5}};
    assets["gear"] = {
        {"type", "AudioClip"}, {"kind", "tone"}, {"frequency", 300}, {"duration", 0.08}};
    assets["skid"] = {{"type", "AudioClip"}, {"kind", "noise"}, {"duration", 0.8}};
    assets["rolling"] = {{"type", "AudioClip"}, {"kind", "noise"}, {"duration", 1.2}};
    // A siren that is already in the table is kept, whatever its settings; this one only fills the
    // gap.
    if (!assets.contains("siren"))
        assets["siren"] = {
            {"type", "AudioClip"}, {"kind", "tone"}, {"frequency", 960}, {"duration", 1.2}};
}

}  // namespace scenegen
