/*
 * Builds the settings page as a tree of scene objects: a full-screen panel holding one window,
 * which holds all the controls. As settingsPanel lays out each group, it also collects into one
 * SettingsPage component the references to the sliders and captions. Clicks go the other way, as
 * calls on the panel's own id, some carrying a row or key index. Ids link the two sides, so a
 * changed id suffix must change wherever a reference to it is built.
 */
#include "settings_panel.hpp"

#include "palette.hpp"

#include <array>
#include <string_view>

namespace scenegen {

namespace {

// Volume rows use this pitch in portrait too, since their loop gives both rects the same y; it
// leaves 8 units between controls 72 high.
constexpr float kRow = 80;      // landscape row pitch
constexpr float kPortRow = 84;  // portrait row pitch
constexpr float kCell = 72;     // a control's height: a fingertip at 1280x720
constexpr float kCellRow = 74;  // landscape pitch of the toggle and key rows

// A rect with its portrait twin (both anchored to the top centre of the panel's window).
Json twin(float x, float y, float w, float h, float px, float py, float pw, float ph) {
    // x counts from the centre line, so a centred control starts at minus half its width: the
    // title, 600 wide, starts at -300.
    Json r = rect("top", x, y, w, h);
    r["portraitAnchor"] = "top";
    r["portraitRect"] = Json::array({num(px), num(py), num(pw), num(ph)});
    return r;
}

Obj caption(const std::string& id, const std::string& s, int size, Json r,
            std::string_view align = "middle-center") {
    Obj o(id, "Text");
    o.add(std::move(r)).add(text(s, size, palette::text(), align));
    return o;
}

// The caption is a child whose id is the button's id plus "_text". settingsPanel rebuilds that id
// to reference the captions, so the suffix must stay the same in both places.
Obj button(const std::string& id, const std::string& name, const std::string& s, Json r,
           Json onClick, int size = 26) {
    Obj o(id, name);
    o.add(std::move(r)).add(image(palette::primary()));
    o.add(component("Button", {{"onClick", std::move(onClick)}}));
    Obj cap(id + "_text", "Text");
    cap.add(rect("stretch", 0, 0, 0, 0)).add(text(s, size));
    o.child(std::move(cap));
    return o;
}

}  // namespace

// panelId must be the id given to settingsPanel, because the click addresses the panel by it.
Obj settingsButton(const std::string& id, const std::string& panelId, Json rectTransform) {
    return button(id, "Settings", "SETTINGS", std::move(rectTransform),
                  Json::array({call(panelId, "Open")}));
}

Obj settingsPanel(const std::string& id, const std::vector<std::string>& hideWhileOpen) {
    Obj panel(id, "SettingsPanel");
    panel.inactive().add(rect("stretch", 0, 0, 0, 0)).add(image(palette::shade(0.7f)));
    Obj box(id + "_window", "Window");
    Json boxRect = rect("center", -580, -340, 1160, 680);
    boxRect["portraitAnchor"] = "center";
    boxRect["portraitRect"] = Json::array({-350, -435, 700, 870});
    // Opaque: the pause panel it opens from stays behind it.
    box.add(std::move(boxRect)).add(image(palette::window(1)));
    box.child(caption(id + "_title", "SETTINGS", 44, twin(-300, 8, 600, 60, -300, 8, 600, 60)));

    // Filled in while the controls are built and added to the panel only at the end, once its
    // references are complete.
    Json page = component("SettingsPage");
    auto click = [&](const char* op) { return Json::array({call(id, op)}); };

    // Volume rows: a label, a slider with a horizontal fill, and step buttons either side of it
    // for keys and gamepads (the focus moves between buttons only).
    const std::array<std::pair<const char*, const char*>, 3> volumes{
        {{"MasterSlider", "MASTER"}, {"MusicSlider", "MUSIC"}, {"SoundSlider", "SOUND"}}};
    for (size_t i = 0; i < volumes.size(); ++i) {
        const float y = 76 + kRow * static_cast<float>(i);
        // The row index is the argument of VolumeDown and VolumeUp, so the order of the volumes
        // array decides which number each row sends.
        const int row = static_cast<int>(i);
        const std::string sid = id + "_vol" + std::to_string(i);
        const std::string field = volumes[i].first;
        // Drops the six letters of "Slider", so a new entry's field name must end in that word.
        const std::string name = field.substr(0, field.size() - 6);  // "Master"
        box.child(caption(sid + "_label", volumes[i].second, 28,
                          twin(-550, y, 230, kCell, -330, y, 150, kCell), "middle-left"));
        box.child(button(sid + "_down", name + "Down", "-",
                         twin(-310, y, kCell, kCell, -175, y, kCell, kCell),
                         Json::array({call(id, "VolumeDown", row)}), 36));
        Obj slider(sid, field);
        slider.add(twin(-226, y + 8, 640, kCell - 16, -95, y + 8, 335, kCell - 16))
            .add(image(rgba(0.2f, 0.22f, 0.28f)));
        Obj fill(sid + "_fill", "Fill");
        fill.add(rect("stretch", 0, 0, 0, 0))
            .add(component("Image", {{"color", rgba(0.2f, 0.75f, 0.35f)},
                                     {"fillMethod", "horizontal"},
                                     {"fillAmount", 1},
                                     {"raycastTarget", false}}));
        // The reference is made from the fill's id, so it can be written before the fill becomes a
        // child.
        slider.add(component("Slider", {{"fillImage", objRef(sid + "_fill") + ":Image"}}));
        slider.child(std::move(fill));
        box.child(std::move(slider));
        box.child(button(sid + "_up", name + "Up", "+",
                         twin(426, y, kCell, kCell, 250, y, kCell, kCell),
                         Json::array({call(id, "VolumeUp", row)}), 36));
        // The array's first string is both the slider object's name and the component's field.
        page[volumes[i].first] = objRef(sid) + ":Slider";
    }

    // Toggles and keys: three across in landscape, two in portrait.
    struct Cell {
        std::string key, name, text;
        Json onClick;
        int size;
    };
    // Toggles carry the page field that receives their caption's reference; key cells leave it
    // empty and are told apart by that.
    std::vector<Cell> cells{
        {"VibrationText", "Vibration", "VIBRATION: ON", click("ToggleVibration"), 26},
        {"FullscreenText", "Fullscreen", "FULLSCREEN: OFF", click("ToggleFullscreen"), 26},
        {"ShadowsText", "Shadows", "SHADOWS: HIGH", click("NextShadows"), 26},
        {"GhostText", "Ghost", "GHOST: ON", click("ToggleGhost"), 26},
    };
    const char* actions[] = {"THROTTLE: W", "BRAKE: S",         "LEFT: A",
                             "RIGHT: D",    "HANDBRAKE: SPACE", "CAMERA: C"};
    // The bound must match the length of actions. Captions join KeyTexts in this same order, so
    // entry k belongs to the button that sends RebindKey k.
    for (int k = 0; k < 6; ++k)
        cells.push_back({"", "Key" + std::to_string(k), actions[k],
                         Json::array({call(id, "RebindKey", k)}), 22});
    Json keyTexts = Json::array();
    for (size_t i = 0; i < cells.size(); ++i) {
        // Cell 4, the first key, lands in landscape column 1, row 1, at x -170, y 390, and in
        // portrait column 0, row 2, at x -330, y 488.
        const int c = static_cast<int>(i % 3), r = static_cast<int>(i / 3);
        const int pc = static_cast<int>(i % 2), pr = static_cast<int>(i / 2);
        const std::string cid = id + "_cell" + std::to_string(i);
        Cell& cell = cells[i];
        box.child(
            button(cid, cell.name, cell.text,
                   twin(-550 + 380 * static_cast<float>(c), 316 + kCellRow * static_cast<float>(r),
                        340, kCell, -330 + 340 * static_cast<float>(pc),
                        320 + kPortRow * static_cast<float>(pr), 320, kCell),
                   std::move(cell.onClick), cell.size));
        const std::string textRef = objRef(cid + "_text") + ":Text";
        if (cell.key.empty())
            keyTexts.push_back(textRef);
        else
            page[cell.key] = textRef;
    }
    page["KeyTexts"] = std::move(keyTexts);

    // Beside the last row's one cell in landscape.
    box.child(caption(id + "_hint", "", 22, twin(-170, 556, 720, 36, -330, 736, 660, 36)));
    page["HintText"] = objRef(id + "_hint") + ":Text";

    const std::array<std::pair<const char*, const char*>, 3> bottom{
        {{"DEFAULTS", "ResetDefaults"}, {"BACK", "Back"}, {"APPLY", "Apply"}}};
    for (size_t i = 0; i < bottom.size(); ++i) {
        const float f = static_cast<float>(i);
        // The second string serves as id suffix, object name and the operation called on the
        // panel, so renaming it changes all three.
        Obj b = button(id + "_" + bottom[i].second, bottom[i].second, bottom[i].first,
                       twin(-550 + 380 * f, 618, 340, 76, -330 + 225 * f, 780, 210, 76),
                       click(bottom[i].second));
        // Escape and gamepad B leave the page without keeping the edits.
        if (std::string_view(bottom[i].second) == "Back") b.add(component("CancelButton"));
        box.child(std::move(b));
    }
    Json hidden = Json::array();
    for (const std::string& h : hideWhileOpen) hidden.push_back(objRef(h));
    // With nothing to hide, the field is left out rather than written as an empty array.
    if (!hidden.empty()) page["HideWhileOpen"] = std::move(hidden);
    panel.add(std::move(page));
    panel.child(std::move(box));
    return panel;
}

}  // namespace scenegen
