// Build index 0: the splash page and the two advertising-consent pages. The pictures come from
// the asset folder at run time; the buttons sit over the box, the OK button and the privacy
// link that the pictures draw (tools/pictures/make_pictures.cpp).
#include "menu_ui.hpp"
#include "scenes.hpp"

namespace scenegen {

namespace {

constexpr const char* privacyURL = "https://haulpark.example/privacy";
constexpr const char* moreGamesURL = "https://haulpark.example/games";
constexpr const char* rateUsURL = "https://haulpark.example/rate";

// A page showing its picture, 1280 x 720 in the middle of the screen (on a portrait screen
// its sides are cut; the consent card and its buttons stay whole); `backdrop` is what it shows
// until the picture is there.
Obj picturePage(const std::string& id, const std::string& name, Json backdrop, bool active) {
    Obj p(id, name);
    if (!active) p.inactive();
    p.add(rect("center", -640, -360, 1280, 720)).add(image(std::move(backdrop)));
    return p;
}

Json consent(const char* op) {
    return Json::array({call("consent", op)});
}

void consentButtons(Obj& p, const std::string& prefix, bool ticked) {
    p.child(menuButton(prefix + "_box", "TickBox", "", rect("top-left", 308, 458, 80, 80),
                       consent(ticked ? "On_Untickbutton" : "On_tickbutton"), clear()));
    p.child(menuButton(prefix + "_nothanks", "NoThanks", "", rect("top-left", 320, 590, 200, 76),
                       consent("NoThanksButton"), clear()));
    if (ticked)
        p.child(menuButton(prefix + "_ok", "Ok", "", rect("top-left", 540, 590, 200, 76),
                           consent("Okbutton"), clear()));
    p.child(menuButton(prefix + "_privacy", "Privacy", "", rect("top-left", 758, 606, 170, 72),
                       consent("PrivacyOpen"), clear()));
}

}  // namespace

SceneFile splashScene() {
    SceneFile s;
    s.name = "Splash";
    menuAssets(s.assets);
    s.add(menuCamera(rgba(0.33f, 0.55f, 0.85f)));

    Obj ui("ui", "Canvas");
    ui.add(component("Canvas"));
    ui.child(page("backdrop", "Backdrop", rgba(0.06f, 0.09f, 0.17f), true));
    Obj splash = picturePage("splash", "UserSplash", rgba(0.33f, 0.55f, 0.85f), true);
    // The returning player's progress bar; its animator starts on that path only.
    Obj bar("slider", "Slider");
    bar.add(rect("bottom", -300, -90, 600, 24))
        .add(image(rgba(1, 1, 1, 0.85f)))
        .add(pulseAnimator(false));
    splash.child(std::move(bar));
    ui.child(std::move(splash));

    Obj untick = picturePage("untick", "ConsentUntick", rgba(0.08f, 0.12f, 0.22f), true);
    consentButtons(untick, "untick", false);
    ui.child(std::move(untick));
    Obj tick = picturePage("tick", "ConsentTick", rgba(0.08f, 0.12f, 0.22f), false);
    consentButtons(tick, "tick", true);
    ui.child(std::move(tick));
    s.add(std::move(ui));

    Obj id("gameid", "GameId");
    id.add(component("GameId", {{"gameid", "haulpark"}}));
    s.add(std::move(id));
    Obj c("consent", "Consent");
    c.add(component("AdsConsentFirstController", {{"consentad_untickpanel", objRef("untick")},
                                                  {"consenttad_tickpanel", objRef("tick")},
                                                  {"UserSplash", objRef("splash")},
                                                  {"PrivacyLink", privacyURL},
                                                  {"moreGamesURL", moreGamesURL},
                                                  {"Slider", objRef("slider")}}));
    s.add(std::move(c));

    // The ads manager lives here, the first scene, and is kept across every later load.
    Obj ads("adsmanager", "AdsManager");
    ads.add(component("AdsManager", {{"isTestAds", false},
                                     {"ShowDefaultBanner", false},
                                     {"NativeAdsPosition", "BottomLeft"},
                                     {"BannerID", "haulpark/banner"},
                                     {"MediumRectangleID", "haulpark/medium-rectangle"},
                                     {"InterstitalID", "haulpark/interstitial"},
                                     {"RewardedInterstitialID", "haulpark/rewarded-interstitial"},
                                     {"MoreGamesLink", moreGamesURL},
                                     {"RateUsLink", rateUsURL},
                                     {"PrivacyLink", privacyURL}}));
    s.add(std::move(ads));
    return s;
}

}  // namespace scenegen
