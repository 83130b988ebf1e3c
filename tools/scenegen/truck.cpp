/*
 * Builds the truck of a transport level as a tree of objects, together with its ramp plank, goal
 * marker, deck places, animations and materials. Everything is laid out from the park point along
 * the truck's local +Z: first the ramp, then the deck, then the cab. Objects name their animator
 * controllers and materials by asset name, so a scene that uses the truck or the goal marker must
 * also pass its assets through truckAssets. The same ramp and deck constants and pitch angles feed
 * the geometry, the animation poses and the deck places, which keeps them in step.
 */
#include "truck.hpp"

#include <cmath>

#include "layout.hpp"

namespace scenegen {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float width = 3.6f;
constexpr float raisedPitch = 78;  // the folded plank stands almost upright

// The angle whose tangent is deck height over ramp length: a deck 1 high with a ramp 4 long gives
// about 14 degrees.
float slopeDegrees() {
    return std::atan2(truckDeckHeight, truckRampLength) * 180.f / kPi;
}

// A drawn box with a collider of its own size (scaled unit box, as the level builder does).
Obj solid(const std::string& id, std::string name, V3 at, V3 size, const char* material,
          float pitch = 0) {
    Obj o(id, std::move(name));
    o.at(at).rot({pitch, 0, 0}).scale(size);
    shape(o, "box", material);
    // The collider stays a unit box because the object's scale already stretches it; passing
    // `size` here would apply the scale twice, making a 3.6 wide deck collide 12.96 wide.
    o.add(boxCollider({1, 1, 1}));
    return o;
}

// The counterpart of `solid` without a collider, for parts that vehicles must not bump into.
Obj look(const std::string& id, std::string name, const char* primitive, V3 at, V3 size,
         const char* material, V3 rot = {}) {
    Obj o(id, std::move(name));
    o.at(at).rot(rot).scale(size);
    shape(o, primitive, material);
    return o;
}

// The board hangs behind the hinge along -Z, so turning the hinge swings its rear end: a negative
// pitch lowers it to the road, a positive one lifts it.
Obj plankHinge(const std::string& id, float pitch) {
    // Hinged at the deck's rear edge; the plank reaches back down to the road.
    Obj hinge(id, "Ramp Plank");
    // Half the plank's 0.3 thickness below the deck surface, level with the middle of the deck
    // slab, so the two top faces line up at the hinge.
    hinge.at({0, truckDeckHeight - 0.15f, truckRampFoot + truckRampLength}).rot({pitch, 0, 0});
    // The slanted length of the ramp plus 0.3, which carries the lower end slightly below road
    // level and leaves no step for wheels to climb.
    const float len =
        std::sqrt(truckRampLength * truckRampLength + truckDeckHeight * truckDeckHeight) + 0.3f;
    hinge.child(
        solid(id + "_board", "Board", {0, 0, -len / 2}, {width - 0.4f, 0.3f, len}, "plank"));
    // The stripes lie on the board's top face at 0.15: centred at 0.16 and 0.02 thick, they span
    // 0.15 to 0.17.
    for (float side : {-1.f, 1.f})
        hinge.child(look(id + (side < 0 ? "_stripe_l" : "_stripe_r"), "Stripe", "box",
                         {side * (width / 2 - 0.45f), 0.16f, -len / 2}, {0.25f, 0.02f, len},
                         "hazard"));
    return hinge;
}

}  // namespace

Obj truck(const TruckPlan& t) {
    const std::string& p = t.id;
    Obj root(p, "Truck");
    root.at(t.park).rot({0, t.heading, 0});
    root.add(component("Animator", {{"controller", assetRef("truckGo")}}));

    // The starting pitch has to match the default state of the controller chosen below, or the
    // plank would jump to another pose when its animator starts.
    Obj plank = plankHinge(p + "_plank", t.rampRaised ? raisedPitch : -slopeDegrees());
    plank.add(
        component("Animator", {{"controller", assetRef(t.rampRaised ? "rampFold" : "rampDown")}}));
    root.child(std::move(plank));  // 0

    const float deckStart = truckRampFoot + truckRampLength;
    const float deckMid = deckStart + truckDeckLength / 2;
    // Centred half its thickness down, so the deck's top is exactly at truckDeckHeight, the height
    // deckSpot returns.
    root.child(solid(p + "_deck", "Deck", {0, truckDeckHeight - 0.15f, deckMid},
                     {width, 0.3f, truckDeckLength}, "truck"));
    for (float side : {-1.f, 1.f})
        root.child(solid(p + (side < 0 ? "_rail_l" : "_rail_r"), "Rail",
                         {side * (width / 2 + 0.05f), truckDeckHeight + 0.35f, deckMid},
                         {0.12f, 0.7f, truckDeckLength}, "chrome"));
    // The headboard stops a car that is driven up to the front.
    const float front = deckStart + truckDeckLength;
    root.child(solid(p + "_headboard", "Headboard", {0, truckDeckHeight + 1.0f, front - 0.2f},
                     {width, 2.0f, 0.4f}, "truck"));
    // The cab's windows, lamps, grille and bumper ride on it, in its own unit box.
    Obj cab = solid(p + "_cab", "Cab", {0, 1.9f, front + 1.9f}, {2.9f, 2.9f, 3.2f}, "cabpaint");
    for (float side : {-1.f, 1.f}) {
        const std::string end = side < 0 ? "_l" : "_r";
        cab.child(look(p + "_sidewindow" + end, "Side Window", "box", {side * 0.503f, 0.24f, 0.22f},
                       {0.02f, 0.31f, 0.44f}, "glass"));
        cab.child(look(p + "_headlamp" + end, "Head Lamp", "box", {side * 0.345f, -0.31f, 0.503f},
                       {0.17f, 0.086f, 0.02f}, "headlamp"));
    }
    cab.child(
        look(p + "_grille", "Grille", "box", {0, -0.2f, 0.503f}, {0.41f, 0.2f, 0.015f}, "grille"));
    cab.child(
        look(p + "_bumper", "Bumper", "box", {0, -0.45f, 0.51f}, {1.03f, 0.1f, 0.06f}, "trim"));
    root.child(std::move(cab));
    // A child of the root, so its figures are not scaled by the cab; it sits 0.02 ahead of the
    // cab's front face at front + 3.5.
    root.child(look(p + "_windscreen", "Windscreen", "box", {0, 2.55f, front + 3.52f},
                    {2.5f, 1.0f, 0.05f}, "glass"));
    for (float side : {-1.f, 1.f})
        root.child(look(p + (side < 0 ? "_beacon_l" : "_beacon_r"), "Roof Lamp", "sphere",
                        {side * 1.0f, 3.45f, front + 1.2f}, {0.3f, 0.3f, 0.3f}, "amber"));
    // Wheels under the deck and cab, drawn only.
    int k = 0;
    for (float z : {deckStart + 1.5f, deckStart + 3.0f, front + 2.6f})
        for (float side : {-1.f, 1.f})
            root.child(look(p + "_wheel" + std::to_string(k++), "Wheel", "cylinder",
                            {side * 1.45f, 0.5f, z}, {1.0f, 0.3f, 1.0f}, "tyre", {0, 0, 90}));
    // The bar that swings down behind the loaded cars when the truck is told to go.
    Obj bar(p + "_bar", "Safety Bar");
    // The pivot is at the deck's right edge, x = 1.7, and the bar reaches 3.4 from it along -X.
    // Turned by -90 it stands upright; at 0 it lies across the deck to x = -1.7. The closing
    // animation finds this object by the name "Safety Bar", so the two must change together.
    bar.at({width / 2 - 0.1f, truckDeckHeight + 0.9f, deckStart + 0.3f}).rot({0, 0, -90});
    bar.child(look(p + "_bar_m", "Bar", "box", {-width / 2 + 0.1f, 0, 0},
                   {width - 0.2f, 0.14f, 0.14f}, "hazard"));
    root.child(std::move(bar));
    // The ground darkens under the deck and the cab; it drives off with the truck.
    const float end = front + 3.5f;
    root.child(
        groundPatch(p + "_ao", {0, 0, (deckStart + end) / 2}, 0, width, end - deckStart, 0.5f));
    return root;
}

Obj sparePlank(const std::string& id, V3 park, float heading) {
    Obj holder(id, "Spare Plank");
    // With the same park point and heading as the truck, its hinge falls on the truck's own plank
    // hinge. It starts inactive and has no animator, so it keeps the lowered pitch.
    holder.at(park).rot({0, heading, 0}).inactive();
    holder.child(plankHinge(id + "_hinge", -slopeDegrees()));
    return holder;
}

// Slots fill from the front: slot 0 is 2.6 behind the deck's front end, which leaves 2.2 to the
// headboard, and slot 1 is 7.2 behind it. The result is a world position on the deck's surface.
V3 deckSpot(V3 park, float heading, int slot) {
    const float z = truckRampFoot + truckRampLength + truckDeckLength - 2.6f - slot * 4.6f;
    return park + direction(heading) * z + V3{0, truckDeckHeight, 0};
}

void addBeacon(Obj& goal, const std::string& id) {
    goal.child(look(id + "_pillar", "Beacon", "cylinder", {0, 6, 0}, {1.6f, 12, 1.6f}, "beacon"));
    // The animator scales this empty parent while the disc keeps its own size below it, so the
    // pulse multiplies the 3.2 diameter to between 2.56 and 4 instead of replacing it.
    Obj ring(id + "_ring", "Ring");
    ring.add(component("Animator", {{"controller", assetRef("beaconPulse")}}));
    ring.child(
        look(id + "_ring_m", "Ring", "cylinder", {0, 0.05f, 0}, {3.2f, 0.04f, 3.2f}, "goal"));
    goal.child(std::move(ring));
    goal.child(look(id + "_arrow", "Arrow", "sphere", {0, 3.2f, 0}, {0.9f, 0.9f, 0.9f}, "goal"));
}

// Adds to `assets` under fixed names, replacing entries of the same name. Materials such as
// "truck", "glass", "tyre" and "goal" are not among them, so the scene has to supply those itself.
void truckAssets(Json& assets) {
    auto track = [](const char* target, const char* property, V3 v) {
        return Json{{"type", "AnimatorTrack"},
                    {"target", target},
                    {"property", property},
                    {"value", vec(v)}};
    };
    auto state = [](const char* name, float duration, Json tracks, bool loop = false,
                    const char* next = "") {
        Json s{{"type", "AnimatorState"},
               {"state", name},
               {"duration", duration},
               {"ease", true},
               {"loop", loop},
               {"tracks", std::move(tracks)}};
        if (*next) s["next"] = next;
        return s;
    };
    // The plank folds down when the player comes near ("slide").
    assets["plankUp"] = track("", "rotation", {raisedPitch, 0, 0});
    assets["plankDown"] = track("", "rotation", {-slopeDegrees(), 0, 0});
    assets["rampFolded"] = state("folded", 1.2f, Json::array({"$plankUp"}));
    assets["rampLowered"] = state("lowered", 1.4f, Json::array({"$plankDown"}));
    assets["rampToLowered"] = {{"type", "AnimatorTransition"},
                               {"to", "lowered"},
                               {"parameter", "slide"},
                               {"condition", "true"}};
    assets["rampFold"] = {{"type", "AnimatorController"},
                          {"defaultState", "folded"},
                          {"states", Json::array({"$rampFolded", "$rampLowered"})},
                          {"transitions", Json::array({"$rampToLowered"})}};
    // For a truck whose ramp is down from the start: the same lowered state, with no transition
    // out of it.
    assets["rampDown"] = {{"type", "AnimatorController"},
                          {"defaultState", "lowered"},
                          {"states", Json::array({"$rampLowered"})}};
    // "Go": once the car is up, the safety bar swings down behind it, ready to leave.
    assets["barUp"] = track("Safety Bar", "rotation", {0, 0, -90});
    assets["barDown"] = track("Safety Bar", "rotation", {0, 0, 0});
    assets["truckParked"] = state("parked", 0.1f, Json::array({"$barUp"}));
    // Has no tracks and serves only as a delay: the bar begins to move 4.5 seconds after "Go" and
    // is down 1.2 seconds later.
    assets["truckReady"] = state("ready", 4.5f, Json::array(), false, "closing");
    assets["truckClosing"] = state("closing", 1.2f, Json::array({"$barDown"}));
    assets["truckOnGo"] = {{"type", "AnimatorTransition"},
                           {"from", "parked"},
                           {"to", "ready"},
                           {"parameter", "Go"},
                           {"condition", "true"}};
    assets["truckGo"] = {{"type", "AnimatorController"},
                         {"defaultState", "parked"},
                         {"states", Json::array({"$truckParked", "$truckReady", "$truckClosing"})},
                         {"transitions", Json::array({"$truckOnGo"})}};
    // The goal ring breathes so the marker catches the eye from the start.
    assets["ringSmall"] = track("", "scale", {0.8f, 1, 0.8f});
    assets["ringBig"] = track("", "scale", {1.25f, 1, 1.25f});
    // Growing and shrinking name each other as next, so the pulse repeats every 1.4 seconds
    // without the loop flag.
    assets["ringGrow"] = state("grow", 0.7f, Json::array({"$ringBig"}), false, "shrink");
    assets["ringShrink"] = state("shrink", 0.7f, Json::array({"$ringSmall"}), false, "grow");
    assets["beaconPulse"] = {{"type", "AnimatorController"},
                             {"defaultState", "shrink"},
                             {"states", Json::array({"$ringShrink", "$ringGrow"})}};
    const struct {
        const char* name;
        Json color;
        Json emission;
    } mats[] = {{"plank", rgba(0.42f, 0.43f, 0.46f), nullptr},
                {"hazard", rgba(1, 0.75f, 0.05f), nullptr},
                {"cabpaint", rgba(0.85f, 0.35f, 0.1f), nullptr},
                {"amber", rgba(1, 0.6f, 0.1f), rgba(1, 0.5f, 0)},
                {"beacon", rgba(0.3f, 1, 0.45f, 0.28f), rgba(0.2f, 0.9f, 0.35f)}};
    for (const auto& m : mats) {
        assets[m.name] = {{"type", "Material"}, {"color", m.color}};
        // A null emission marks a material that does not glow, and the key is then left out
        // altogether.
        if (!m.emission.is_null()) assets[m.name]["emission"] = m.emission;
    }
}

}  // namespace scenegen
