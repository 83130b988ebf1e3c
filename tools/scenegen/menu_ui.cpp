/*
 * Builds UI objects, sound sources and asset entries as scene data that the menu scenes put
 * together. The object helpers return finished objects by value, and the caller moves them into a
 * parent or a scene. Assets are linked by name only: menuAssets must fill the table of a scene
 * that uses menuSounds or pulseAnimator, or their references have no entry to point to.
 */
#include "menu_ui.hpp"

namespace scenegen {

// The four zero offsets make the page fill its parent. Only an inactive page is marked; an active
// one keeps the default state.
Obj page(const std::string& id, const std::string& name, Json color, bool active) {
    Obj p(id, name);
    if (!active) p.inactive();
    p.add(rect("stretch", 0, 0, 0, 0)).add(image(std::move(color)));
    return p;
}

Obj label(const std::string& id, const std::string& s, int size, Json r, Json color) {
    Obj o(id, "Text");
    o.add(std::move(r)).add(text(s, size, std::move(color)));
    return o;
}

// The caption becomes a child with the id plus "_text", so that id must stay free in the scene. An
// empty caption adds no child, and "interactable" is written only when it is false.
Obj menuButton(const std::string& id, const std::string& name, const std::string& caption, Json r,
               Json onClick, Json color, int fontSize, bool interactable) {
    Obj o(id, name);
    o.add(std::move(r)).add(image(std::move(color)));
    Json b = component("Button", {{"onClick", std::move(onClick)}});
    if (!interactable) b["interactable"] = false;
    o.add(std::move(b));
    if (!caption.empty()) {
        Obj cap(id + "_text", "Text");
        cap.add(rect("stretch", 0, 0, 0, 0)).add(text(caption, fontSize));
        o.child(std::move(cap));
    }
    return o;
}

// Works on the caller's object and returns the same one, so the result can be passed on with
// std::move.
Obj& cancelButton(Obj& button) {
    return button.add(component("CancelButton"));
}

Obj clickSound(const std::string& id, const std::string& name, const std::string& clip) {
    Obj o(id, name);
    o.add(component("AudioSource", {{"clip", assetRef(clip)}, {"playOnAwake", false}}));
    return o;
}

// The ids are fixed, so a scene can hold this set only once.
std::vector<Obj> menuSounds() {
    std::vector<Obj> out;
    Obj music("music", "MainSound");
    music.add(component(
        "AudioSource",
        {{"clip", assetRef("music")}, {"loop", true}, {"volume", 0.35}, {"music", true}}));
    out.push_back(std::move(music));
    out.push_back(clickSound("click1", "ButtonSound", "click"));
    out.push_back(clickSound("click2", "ButtonSound1", "click"));
    // Kept in a variable because inactive() hands back a reference to it, which is then moved into
    // the list. Unlike the other two click sources, this one starts inactive.
    Obj selectionClick = clickSound("click3", "ButtonSoundSelection", "click");
    out.push_back(std::move(selectionClick.inactive()));
    return out;
}

// Runs uiAssets first, so an entry of the same name set below replaces the one from there.
void menuAssets(Json& assets) {
    uiAssets(assets);
    assets["music"] = {
        {"type", "AudioClip"}, {"kind", "chime"}, {"frequency", 523}, {"duration", 1.6}};
    assets["pulseBig"] = {{"type", "AnimatorTrack"},
                          {"target", ""},
                          {"property", "scale"},
                          {"value", vec({1.06f, 1.06f, 1})}};
    assets["pulseSmall"] = {{"type", "AnimatorTrack"},
                            {"target", ""},
                            {"property", "scale"},
                            {"value", vec({1, 1, 1})}};
    // Each state names the other as its next, so the animation loops without end: 0.5 s towards
    // scale 1.06, then 0.5 s back to 1, one beat per second.
    assets["grow"] = {{"type", "AnimatorState"},
                      {"state", "grow"},
                      {"duration", 0.5},
                      {"tracks", Json::array({assetRef("pulseBig")})},
                      {"next", "shrink"}};
    assets["shrink"] = {{"type", "AnimatorState"},
                        {"state", "shrink"},
                        {"duration", 0.5},
                        {"tracks", Json::array({assetRef("pulseSmall")})},
                        {"next", "grow"}};
    // Starts in the state that aims for scale 1, so the first visible growth comes after half a
    // second.
    assets["pulse"] = {{"type", "AnimatorController"},
                       {"defaultState", "shrink"},
                       {"states", Json::array({assetRef("shrink"), assetRef("grow")})}};
}

Json pulseAnimator(bool enabled) {
    Json a = component("Animator", {{"controller", assetRef("pulse")}});
    if (!enabled) a["enabled"] = false;
    return a;
}

Obj menuCamera(Json sky) {
    Obj cam("cam", "Main Camera");
    cam.at({0, 6, -12}).rot({20, 0, 0}).add(component("Camera", {{"clearColor", std::move(sky)}}));
    return cam;
}

}  // namespace scenegen
