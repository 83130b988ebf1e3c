// "M160_Menu": the main panel (play, more games, rate us, privacy, settings, exit) over the yard
// backdrop, the loading screen that the play button opens, the exit panel, the settings page
// and the menu music.
#include "menu_backdrop.hpp"
#include "menu_ui.hpp"
#include "scenes.hpp"
#include "settings_panel.hpp"

namespace scenegen {

namespace {

// Home_160 and ShopAW both receive this address, so the shared constant keeps their copies equal.
// The other two go to ShopAW alone.
constexpr const char* moreGamesURL = "https://haulpark.example/games";
constexpr const char* rateUsURL = "https://haulpark.example/rate";
constexpr const char* privacyURL = "https://haulpark.example/privacy";

// The menu's column is 720 units high: on a portrait screen it moves down to the middle.
constexpr float portraitDrop = 280;

// Rows are 76 high and start 90 apart, which leaves a gap of 14. Row 3 starts at 250 + 3 * 90 =
// 520. The fifth row is written out by hand in menuScene because it is split in two, and a change
// to the 90 or 250 here must be repeated there.
Json slot(int i) {
    return lowerInPortrait(rect("top", -200, 250 + i * 90, 400, 76), portraitDrop);
}

// Keeps the calls in the order given, and wraps a single call in an array too, so onClick has the
// same form for each button.
Json clicks(std::initializer_list<Json> calls) {
    Json list = Json::array();
    for (const Json& c : calls) list.push_back(c);
    return list;
}

}  // namespace

SceneFile menuScene() {
    SceneFile s;
    s.name = "M160_Menu";
    menuAssets(s.assets);
    addMenuBackdrop(s);

    Obj ui("ui", "Canvas");
    ui.add(component("Canvas"));
    // See-through: the yard shows behind the menu.
    Obj main = page("mainpanel", "MainPanel", palette::page(0.25f), true);
    main.child(label("title", "haulpark", textSize::logo,
                     lowerInPortrait(rect("top", -420, 50, 840, 150), portraitDrop)));
    main.child(label("subtitle", "park - deliver - drive off-road", textSize::heading,
                     lowerInPortrait(rect("top", -420, 180, 840, 50), portraitDrop),
                     palette::muted()));
    main.child(menuButton("play", "Play", "PLAY", slot(0),
                          clicks({call("home", "buttonaudio"), call("home", "PlayBTN")}),
                          palette::go(), textSize::heading));
    main.child(menuButton("moregames", "MoreGames", "MORE GAMES", slot(1),
                          clicks({call("home", "buttonaudio2"), call("shop", "moregames")})));
    main.child(menuButton("rateus", "RateUs", "RATE US", slot(2),
                          clicks({call("home", "buttonaudio2"), call("shop", "rateus")})));
    main.child(menuButton("privacy", "Privacy", "PRIVACY", slot(3),
                          clicks({call("home", "buttonaudio2"), call("shop", "privacy")})));
    // The last row holds the settings and the exit button side by side.
    main.child(menuButton("settingsbutton", "Settings", "SETTINGS",
                          lowerInPortrait(rect("top", -200, 250 + 4 * 90, 195, 76), portraitDrop),
                          clicks({call("home", "buttonaudio2"), call("settings", "Open")}),
                          palette::primary(), textSize::button));
    Obj exit = menuButton("exit", "Exit", "EXIT",
                          lowerInPortrait(rect("top", 5, 250 + 4 * 90, 195, 76), portraitDrop),
                          clicks({call("home", "buttonaudio2"), call("home", "QuitPannel")}),
                          palette::danger());
    main.child(std::move(cancelButton(exit)));
    // A banner above the title while the main panel shows; hidden with it.
    main.add(component("ShowBannerAds", {{"_BannerPosition", "TopCenter"}, {"DestroyAds", true}}));
    ui.child(std::move(main));

    // The loading screen: MyLoading starts when the play button shows it.
    Obj loading = page("loading", "LoadingScreen", palette::page(), false);
    loading.add(component("MyLoading", {{"loadingSlider", objRef("loadingbar") + ":Slider"},
                                        {"loadingText", objRef("loadingtext") + ":Text"}}));
    loading.child(
        label("loading_title", "LOADING", textSize::display, rect("center", -300, -160, 600, 90)));
    Obj fill("loadingfill", "Fill");
    fill.add(rect("stretch", 0, 0, 0, 0))
        .add(component("Image", {{"color", palette::fill()},
                                 {"fillMethod", "horizontal"},
                                 {"fillAmount", 0},
                                 {"raycastTarget", false}}));
    Obj bar("loadingbar", "LoadingBar");
    bar.add(rect("center", -320, 10, 640, 36))
        .add(image(palette::track()))
        .add(component("Slider",
                       {{"fillImage", objRef("loadingfill") + ":Image"}, {"interactable", false}}));
    bar.child(std::move(fill));
    loading.child(std::move(bar));
    Obj pct("loadingtext", "LoadingText");
    pct.add(rect("center", -200, 60, 400, 80)).add(text("<size=55>0%</size>", 40));
    loading.child(std::move(pct));
    ui.child(std::move(loading));

    Obj exitPanel = page("exitpanel", "ExitPanel", palette::shade(0.8f), false);
    Obj box("exitbox", "Window");
    box.add(rect("center", -300, -170, 600, 340)).add(image(palette::window()));
    box.child(
        label("exit_title", "Quit the game?", textSize::title, rect("top", -280, 40, 560, 80)));
    box.child(menuButton("exit_yes", "Yes", "YES", rect("bottom-left", 60, -130, 220, 80),
                         clicks({call("home", "QuitGame")}), palette::danger()));
    Obj no = menuButton("exit_no", "No", "NO", rect("bottom-right", -280, -130, 220, 80),
                        clicks({call("exitpanel", "SetActive", false)}));
    // Enter on a dialog that just opened must not quit: the keys start on NO.
    no.add(component("FirstFocus"));
    box.child(std::move(cancelButton(no)));
    exitPanel.child(std::move(box));
    ui.child(std::move(exitPanel));
    // The main panel (and its banner, which the window draws over everything) hides while the
    // settings page shows.
    ui.child(settingsPanel("settings", {"mainpanel"}));
    s.add(std::move(ui));

    for (Obj& o : menuSounds()) s.add(std::move(o));

    Obj home("home", "Home");
    home.add(component("Home_160", {{"Menus", Json::array({objRef("mainpanel")})},
                                    {"loadingScreen", objRef("loading")},
                                    {"exitpanel", objRef("exitpanel")},
                                    {"mainmenu_panel", objRef("mainpanel")},
                                    {"Main_Sound", objRef("music")},
                                    {"buttonsound", objRef("click1")},
                                    {"buttonsound1", objRef("click2")},
                                    {"buttonsound_Selection", objRef("click3")},
                                    {"moreGamesURL", moreGamesURL}}));
    s.add(std::move(home));
    Obj shop("shop", "Shop");
    shop.add(component(
        "ShopAW",
        {{"moreGamesURL", moreGamesURL}, {"rateUsURL", rateUsURL}, {"privacyURL", privacyURL}}));
    s.add(std::move(shop));
    return s;
}

}  // namespace scenegen
