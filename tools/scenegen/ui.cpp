#include "ui.hpp"

#include "palette.hpp"
#include "settings_panel.hpp"

namespace scenegen {

namespace {

int windowHeight(int rows);

Obj label(const std::string& id, const std::string& s, int size, Json r,
          const std::string& name = "Text") {
    Obj o(id, name);
    o.add(std::move(r)).add(text(s, size));
    return o;
}

// A button with a caption: a click binding, or press and release bindings for controls
// that act while held.
Obj button(const std::string& id, const std::string& name, const std::string& caption, Json r,
           Json onClick, Json onDown = nullptr, Json onUp = nullptr,
           Json color = palette::primary()) {
    Obj o(id, name);
    o.add(std::move(r)).add(image(std::move(color)));
    Json b = component("Button");
    if (!onClick.is_null()) b["onClick"] = std::move(onClick);
    if (!onDown.is_null()) b["onDown"] = std::move(onDown);
    if (!onUp.is_null()) b["onUp"] = std::move(onUp);
    o.add(std::move(b));
    Obj cap(id + "_text", "Text");
    cap.add(rect("stretch", 0, 0, 0, 0)).add(text(caption, textSize::hud));
    o.child(std::move(cap));
    return o;
}

Json clickOn(const char* op) {
    return Json::array({call("uictl", op)});
}

// A held control: down and up go to the on-screen controls component on `target`.
Obj pedal(const std::string& id, const std::string& name, const std::string& caption, Json r,
          const std::string& target, const std::string& down, const std::string& up) {
    return button(id, name, caption, std::move(r), nullptr, Json::array({call(target, down)}),
                  Json::array({call(target, up)}), rgba(0.15f, 0.15f, 0.18f, 0.7f));
}

Obj drivingControls(const std::string& id, const std::string& name) {
    Obj o(id, name);
    o.inactive();
    o.add(component("Canvas", {{"sortOrder", 0}})).add(component("CarInputButtons"));
    // On a portrait screen the steering pair and the pedals shrink a little to keep a gap
    // between them.
    o.child(pedal(
        id + "_left", "SteerLeft", "<",
        withPortrait(rect("bottom-left", 30, -190, 150, 150), "bottom-left", 20, -170, 130, 130),
        id, "SteerLeftDown", "SteerLeftUp"));
    o.child(pedal(
        id + "_right", "SteerRight", ">",
        withPortrait(rect("bottom-left", 200, -190, 150, 150), "bottom-left", 165, -170, 130, 130),
        id, "SteerRightDown", "SteerRightUp"));
    o.child(pedal(id + "_brake", "Brake", "BRAKE",
                  withPortrait(rect("bottom-right", -370, -180, 150, 140), "bottom-right", -330,
                               -160, 130, 120),
                  id, "BrakeDown", "BrakeUp"));
    // Spelt out: a lone "P" reads as the pause button's "II".
    o.child(pedal(id + "_handbrake", "Handbrake", "HAND\nBRAKE",
                  withPortrait(rect("bottom-right", -370, -330, 150, 120), "bottom-right", -330,
                               -295, 130, 110),
                  id, "HandbrakeDown", "HandbrakeUp"));
    // The throttle is the package's throttle button: the loading cut scene presses it too.
    const std::string gas = id == "controls" ? "gas" : id + "_gas";
    Obj g = pedal(gas, "Gas", "GAS", rect("bottom-right", -190, -210, 160, 180), gas, "Press",
                  "Release");
    g.add(component("ThrottleButton"));
    o.child(std::move(g));
    // Steps the chase camera (the motorbike camera, for the motorbike's controls) through its
    // views, as the C key does. The arrow keys drive while playing: they must not wander onto
    // the level's buttons.
    Json view = id == "bikecontrols" ? call("bikecam", "CameraSwitch") : call("carcam", "NextView");
    Obj camera = button(id + "_camera", "Camera", "CAM", rect("top-right", -100, 115, 80, 80),
                        Json::array({std::move(view)}));
    o.child(std::move(camera.add(component("NoNavigation"))));
    Obj reset = button(id + "_reset", "Reset", "RESET", rect("top-right", -250, 20, 130, 80),
                       clickOn("ResetPosition"));
    o.child(std::move(reset.add(component("NoNavigation"))));
    return o;
}

// A modal window tall enough for `rows` button slots under its title.
Obj window(const std::string& id, const std::string& name, const std::string& title,
           std::vector<Obj> buttons, int rows = 3, int band = 0) {
    Obj panel(id, name);
    panel.inactive().add(rect("stretch", 0, 0, 0, 0)).add(image(palette::shade(0.55f)));
    Obj box(id + "_window", "Window");
    const int height = windowHeight(rows) + band;
    box.add(rect("center", -260, -height / 2, 520, height)).add(image(palette::window()));
    box.child(label(id + "_title", title, textSize::title, rect("top", -240, 20, 480, 80)));
    for (auto& b : buttons) box.child(std::move(b));
    panel.child(std::move(box));
    return panel;
}

// The level's stars, gold, just above the completion window.
Obj starsLabel() {
    Obj o("starstext", "Stars");
    o.add(rect("top", -240, -76, 480, 72)).add(text("", textSize::display, palette::gold()));
    return o;
}

Json slot(int i, int band = 0) {
    return rect("top", -170, 130 + band + i * 90, 340, 74);
}

int windowHeight(int rows) {
    return 150 + rows * 90;
}

}  // namespace

Obj levelCanvas(const UiPlan& plan) {
    Obj ui("ui", "Canvas");
    ui.add(component("Canvas", {{"sortOrder", 0}}));
    ui.child(drivingControls("controls", "Controls"));
    if (plan.bikeControls) ui.child(drivingControls("bikecontrols", "BikeControls"));

    Obj badge("levelbadge", "LevelBadge");
    badge.add(rect("top-left", 20, 20, 190, 74)).add(image(palette::hud()));
    badge.child(label("levellabel", "LEVEL", 22, rect("top-left", 10, 6, 100, 30)));
    Obj number("levelnum", "LevelNumber");
    number.add(rect("top-left", 10, 30, 170, 40)).add(text("1", 34, rgba(1, 0.85f, 0.2f)));
    badge.child(std::move(number));
    ui.child(std::move(badge));

    Obj timer("timer", "Timer");
    // On a portrait screen the top row is full: the timer drops below it.
    Json timerRect = rect("top", -100, 20, 200, 70);
    timerRect["portraitAnchor"] = "top";
    timerRect["portraitRect"] = Json::array({-100, 115, 200, 70});
    timer.inactive().add(std::move(timerRect)).add(text("00:00", 40));
    // It shows when the level begins: the analytics start event.
    timer.add(component("LevelEventReporter", {{"Event", "Started"}}));
    if (!plan.timer.is_null()) timer.add(plan.timer);
    ui.child(std::move(timer));

    Obj progress("parkingimage", "ParkingImage");
    progress.inactive()
        .add(rect("center", -70, -250, 140, 140))
        // With a ring on the ground the image is the gauge alone, drawn nowhere.
        .add(component("Image", {{"color", rgba(0.2f, 0.85f, 0.3f, plan.progressRing ? 0 : 0.9f)},
                                 {"raycastTarget", false},
                                 {"fillMethod", "radial360"},
                                 {"fillAmount", 0}}));
    ui.child(std::move(progress));

    // Readouts the HUD rule fills: hits left under the level number (car parking) and the
    // car's speed and gear between the pedals. Each shows itself when it has something to say.
    Obj hits("hitsleft", "HitsLeft");
    hits.inactive().add(rect("top-left", 20, 104, 190, 40)).add(image(palette::hud(0.6f)));
    hits.add(text("", 24, rgba(1, 0.55f, 0.45f)));
    ui.child(std::move(hits));
    Obj speed("speedreadout", "SpeedReadout");
    // On a portrait screen the pedals fill the bottom row: the readout sits over the steering
    // pair, out of the middle where the goal usually is.
    speed.inactive()
        .add(withPortrait(rect("bottom", -150, -84, 300, 60), "bottom-left", 20, -236, 275, 56))
        .add(image(palette::hud(0.6f)));
    speed.add(text("", 26));
    ui.child(std::move(speed));

    if (plan.startEffect) {
        Obj effect("starteffect", "StartEffect");
        // Landscape: under the car, clear of the speed readout. Portrait: under the top row,
        // over the sky, where it covers neither the car nor the way to the goal.
        effect.inactive()
            .add(withPortrait(rect("center", -260, 175, 520, 84), "top", -260, 215, 520, 84))
            .add(image(palette::hud(0.6f)));
        effect.child(label("starteffect_text", plan.startText, 44, rect("stretch", 0, 0, 0, 0)));
        ui.child(std::move(effect));
    }
    if (plan.carDone) {
        Obj done("cardone", "CarDone");
        done.inactive().add(rect("top", -220, 110, 440, 70)).add(image(palette::hud(0.6f)));
        done.child(label("cardone_text", "CAR LOADED", 36, rect("stretch", 0, 0, 0, 0)));
        ui.child(std::move(done));
    }
    // Every mode has its help: a "?" button and a panel with the mode's task that holds the
    // level's clock while it is open.
    Json openHelp = plan.tutorialByController ? call("uictl", "TutorailStart")
                                              : call("tutorial", "SetActive", true);
    Obj help = button("help", "Help", "?", rect("top-right", -350, 20, 80, 80),
                      Json::array({std::move(openHelp)}));
    ui.child(std::move(help.add(component("NoNavigation"))));
    Obj tut("tutorial", "Tutorial");
    tut.inactive().add(rect("center", -380, -230, 760, 460)).add(image(palette::window()));
    tut.add(component("HelpPanel"));
    tut.child(label("tutorial_title", "HOW TO PLAY", 36, rect("top", -340, 24, 680, 50), "Title"));
    tut.child(
        label("tutorial_text", plan.tutorialText, 28, rect("top", -340, 90, 680, 230), "HelpText"));
    Obj ok = button("tutorial_ok", "Ok", "OK", rect("bottom", -100, -110, 200, 80),
                    Json::array({call("tutorial", "SetActive", false)}));
    tut.child(std::move(ok.add(component("CancelButton"))));
    ui.child(std::move(tut));

    // The level setup shows it once the level begins. Escape (gamepad B) pauses, resumes from
    // the pause panel and goes home from the end panels.
    Obj pause =
        button("pause", "Pause", "II", rect("top-right", -100, 20, 80, 80), clickOn("PauseButton"));
    pause.add(component("NoNavigation")).add(component("CancelButton"));
    ui.child(std::move(pause.inactive()));
    // Ads: a banner and the medium rectangle while paused, an interstitial on completion only.
    Obj resume = button("resume", "Resume", "RESUME", slot(0), clickOn("ResumeButton"));
    // Last, so the way down to HOME stays the same whether or not there is a run to watch.
    Obj replay = button("pause_replay", "Replay", "REPLAY", slot(3),
                        Json::array({call("pause_replay", "Replay")}));
    // RESUME, RESTART, HOME, REPLAY, then SETTINGS.
    constexpr int pauseRows = 5;
    Obj pausePanel =
        window("pausepanel", "PausePannel", "PAUSED",
               {std::move(resume.add(component("CancelButton"))),
                button("pause_restart", "Restart", "RESTART", slot(1), clickOn("RestartButton")),
                button("pause_home", "Home", "HOME", slot(2), clickOn("HomeButton")),
                std::move(replay.add(component("ReplayOffer")))},
               pauseRows);
    // The ads show with the panel; the settings page hides them while it is open, as the
    // window draws ads over everything.
    Obj pauseAds("pauseads", "PauseAds");
    pauseAds
        .add(component("ShowBannerAds", {{"_BannerPosition", "TopCenter"}, {"DestroyAds", true}}))
        .add(component("ShowMediumRectangle"));
    pausePanel.child(std::move(pauseAds));
    // The window's last row, under REPLAY; the page opens over the window.
    const int settingsTop = -windowHeight(pauseRows) / 2 + 130 + (pauseRows - 1) * 90;
    pausePanel.child(
        settingsButton("pause_settings", "settings", rect("center", -170, settingsTop, 340, 74)));
    pausePanel.child(settingsPanel("settings", {"pauseads"}));
    ui.child(std::move(pausePanel));
    // The completion panel's time line and the failure panel's reason sit under the title.
    auto endClick = [&](const char* op) {
        return Json::array({call(plan.endPanelsController, op)});
    };
    Obj completeHome = button("complete_home", "Home", "HOME", slot(2), endClick("HomeButton"));
    Obj complete = window(
        "completepanel", "CompletePannel", "LEVEL COMPLETE",
        {button("next", "Next", "NEXT LEVEL", slot(0), endClick("NextLevelButton")),
         button("complete_restart", "Restart", "RESTART", slot(1), endClick("RestartButton")),
         std::move(completeHome.add(component("CancelButton"))),
         label("resulttext", "", 24, rect("top", -240, 86, 480, 34), "Result"), starsLabel()});
    complete.add(component("ShowInterstitialAds", {{"DestroyAds", false}}))
        .add(component("LevelEventReporter", {{"Event", "Completed"}}));
    ui.child(std::move(complete));
    // The failure window keeps a band between its reason and its buttons for the time-up
    // message, so the message never covers SHOW ME in the first row.
    constexpr int timeUpBand = 72;
    Obj failHome = button("fail_home", "Home", "HOME", slot(2, timeUpBand), endClick("HomeButton"));
    // SHOW ME: after two failures in a row, the driver bot's winning run drives along as a
    // ghost in the restarted level.
    Obj showMe = button("fail_showme", "ShowMe", "SHOW ME", slot(0, timeUpBand),
                        Json::array({call("failpanel", "ShowMe"),
                                     call(plan.endPanelsController, "RestartButton")}));
    Obj fail = window("failpanel", "FailPannel", "LEVEL FAILED",
                      {std::move(showMe.inactive()),
                       button("fail_restart", "Restart", "RESTART", slot(1, timeUpBand),
                              endClick("RestartButton")),
                       std::move(failHome.add(component("CancelButton"))),
                       label("failreason", "", 26, rect("top", -240, 86, 480, 34), "FailReason")},
                      3, timeUpBand);
    // The countdown shows its message here when the time runs out: inside the window, between
    // the reason and the buttons, so the two read as one screen.
    Obj timeUp("timeuppanel", "TimeUpPanel");
    timeUp.inactive()
        .add(rect("center", -240, -(windowHeight(3) + timeUpBand) / 2 + 128, 480, 62))
        .add(image(rgba(0.6f, 0.1f, 0.1f, 0.9f)));
    Obj timeUpText("timeuptext", "TimeUpText");
    timeUpText.add(rect("stretch", 0, 0, 0, 0)).add(text("", 30));
    timeUp.child(std::move(timeUpText));
    fail.child(std::move(timeUp));
    fail.add(component("LevelEventReporter", {{"Event", "Failed"}}))
        .add(component("ShowMeOffer", {{"ShowMeButton", objRef("fail_showme")}}));
    ui.child(std::move(fail));

    // One modal panel at a time, highest first; the HUD under it neither shows nor takes
    // clicks.
    Json panels = Json::array({objRef("completepanel"), objRef("failpanel"), objRef("pausepanel")});
    panels.push_back(objRef("tutorial"));
    Json hud = Json::array({objRef("pause"), objRef("controls"), objRef("parkingimage"),
                            objRef("hitsleft"), objRef("speedreadout"), objRef("help")});
    if (plan.bikeControls) hud.push_back(objRef("bikecontrols"));
    for (const std::string& id : plan.moreHud) hud.push_back(objRef(id));
    // The countdown too: the pause panel's banner ad sits where it is.
    hud.push_back(objRef("timer"));
    if (plan.startEffect) hud.push_back(objRef("starteffect"));
    if (plan.carDone) hud.push_back(objRef("cardone"));
    ui.add(component("HudModal", {{"Controller", objRef("uictl")},
                                  {"Panels", std::move(panels)},
                                  {"Hud", std::move(hud)},
                                  {"FailReasonText", objRef("failreason")},
                                  {"ResultText", objRef("resulttext")},
                                  {"StarsText", objRef("starstext")},
                                  {"HitsText", objRef("hitsleft")},
                                  {"SpeedText", objRef("speedreadout")}}));
    return ui;
}

Obj bayRing(const std::vector<std::string>& goals) {
    constexpr int segments = 24;
    Obj ring("bayring", "Bay Ring");
    Json refs = Json::array(), goalRefs = Json::array();
    for (int i = 0; i < segments; ++i) {
        // Laid round the goal by the ring itself; only the thickness is set here.
        const std::string id = "bayring" + std::to_string(i);
        Obj seg(id, "Segment");
        seg.inactive().scale({0.5f, 0.06f, 0.28f});
        shape(seg, "box", "progressring");
        ring.child(std::move(seg));
        refs.push_back(objRef(id));
    }
    for (const std::string& g : goals) goalRefs.push_back(objRef(g));
    ring.add(component("BayRing", {{"Fill", objRef("parkingimage")},
                                   {"Goals", std::move(goalRefs)},
                                   {"Segments", std::move(refs)},
                                   {"Outset", 0.25}}));
    return ring;
}

Obj menuCanvas(const std::string& title, const std::vector<std::pair<std::string, Json>>& buttons) {
    Obj ui("ui", "Canvas");
    ui.add(component("Canvas"));
    ui.child(label("title", title, 56, rect("top", -400, 40, 800, 100)));
    int i = 0;
    for (const auto& [caption, onClick] : buttons) {
        const std::string id = "button" + std::to_string(i);
        ui.child(button(id, caption, caption, rect("top", -200, 170 + i * 95, 400, 80),
                        Json::array({onClick})));
        ++i;
    }
    return ui;
}

void uiAssets(Json& assets) {
    // Lit, and apart from the goal's green paint it frames.
    assets["progressring"] = {
        {"type", "Material"}, {"color", rgba(1, 0.86f, 0.25f)}, {"emission", rgba(1, 0.8f, 0.2f)}};
    assets["click"] = {
        {"type", "AudioClip"}, {"kind", "tone"}, {"frequency", 880}, {"duration", 0.06}};
}

}  // namespace scenegen
