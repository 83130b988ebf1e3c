/*
 * Leads the player from the opening splash to the main menu, asking for advertising consent on the
 * way when none is stored. GameId stores the identifier that prefixes the picture file names, and
 * the controller builds its picture locations from it. A nonzero stored answer goes straight to
 * the splash and the timed wait; otherwise the consent pages load and the wait starts only when
 * leavePages() runs. Pictures arrive through routines, so the player can move on while a fetch is
 * under way; left_ and the stored answer decide whether a late picture may still open its page.
 */
#include "game/menu/consent.hpp"

#include <filesystem>
#include <memory>

#include "engine/core/file_read.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/media/animator.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/web_request.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/image.hpp"
#include "game/foundation/current_instance.hpp"
#include "game/foundation/progress_keys.hpp"
#include "game/foundation/scene_names.hpp"

namespace hp::game {

namespace {

constexpr std::string_view splashFile = "UserSplash.jpg";
constexpr std::string_view consent1File = "ConsentS1.jpg";
constexpr std::string_view consent2File = "ConsentS2.jpg";

// The interstitial on the way to the main menu goes through the ads manager's current instance,
// reached by its registered name so the menus do not depend on the ads code. Without a current
// manager (none in this build, or its scene never started one) the request is skipped.
void requestInterstitial(Component& from) {
    // Without the registered class both later lookups give null, so the one test below covers a
    // missing class, instance or operation.
    const ClassInfo* ads = Registry::global().find("AdsManager");
    Object* manager = ads ? ads->currentInstance() : nullptr;
    const OpInfo* show = ads ? ads->op("ShowInterstitialAd") : nullptr;
    if (!manager || !show) {
        log::info("{}: no ads manager, interstitial skipped", from.gameObject().path());
        return;
    }
    show->call(*manager, Value());
}

}  // namespace

// location() reads this key back from the store, so the identifier has to be stored before the
// first picture is requested.
void GameId::awake() {
    log::info("{}", gameid);
    world().store().setString(keys::GameId, gameid);
}

// The ".." test runs first because single dots are allowed: "my.game-2" passes, "a..b" does not.
// Slashes, backslashes, colons and '%' fail the character test, so an accepted identifier cannot
// add a folder level. An empty one passes, since the loop has nothing to refuse.
bool safeGameId(std::string_view id) {
    if (id.find("..") != std::string_view::npos) return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

// Only the nonzero branch starts WaitForMainMenu() here. In the other branch the scene stays until
// the player answers, and the calls keep their order because Consent1Load() hides the splash and
// Consent2Load() reuses imagePath2.
void AdsConsentFirstController::start() {
    if (world().store().getInt(keys::ConsentAd, 0) != 0) {
        consentad_untickpanel->setActive(false);
        UserSplashScreen();
        required(Slider->getComponent<Animator>(), "Animator on Slider").setEnabled(true);
        startRoutine(WaitForMainMenu());
    } else {
        UserSplashScreen();
        Consent1Load();
        Consent2Load();
    }
    // Set on both paths, so a time scale left behind by an earlier scene does not carry over into
    // this one.
    world().time().timeScale = 1;
}

// Ticking and unticking only swap the two pages; the stored answer stays as it was until a button
// that writes it is pressed.
void AdsConsentFirstController::On_tickbutton() {
    consenttad_tickpanel->setActive(true);
    consentad_untickpanel->setActive(false);
}

void AdsConsentFirstController::On_Untickbutton() {
    consenttad_tickpanel->setActive(false);
    consentad_untickpanel->setActive(true);
}

void AdsConsentFirstController::Okbutton() {
    leavePages(1);
}

void AdsConsentFirstController::NoThanksButton() {
    leavePages(0);
}

// The splash comes back because Consent1Load() hid it. Setting left_ matters most for a refusal:
// the stored answer is then 0, the same as before any answer, so the store alone could not tell
// loadPicture() that the pages are finished with.
void AdsConsentFirstController::leavePages(int32_t consent) {
    UserSplash->setActive(true);
    consenttad_tickpanel->setActive(false);
    consentad_untickpanel->setActive(false);
    world().store().setInt(keys::ConsentAd, consent);
    left_ = true;
    startRoutine(WaitForMainMenu());
}

// Changes the stored answer alone, without switching pages or starting the wait; start() acts on
// it the next time this scene runs.
void AdsConsentFirstController::On_withdraw() {
    world().store().setInt(keys::ConsentAd, 0);
}

void AdsConsentFirstController::On_consentokMainbutton() {
    world().store().setInt(keys::ConsentAd, 1);
}

void AdsConsentFirstController::OnMoreButtonClicked() {
    world().application().openURL(moreGamesURL);
}

void AdsConsentFirstController::PrivacyOpen() {
    world().application().openURL(PrivacyLink);
}

// The stored identifier becomes part of a file path: a tampered one must not reach outside the
// asset folder, so it is refused and no picture is fetched.
std::string AdsConsentFirstController::location(std::string_view fileName) const {
    // The identifier and the file name are joined with no separator: "g1" and "ConsentS1.jpg" give
    // "g1ConsentS1.jpg". Callers treat an empty result as nothing to fetch.
    const std::string id = world().store().getString(keys::GameId, "");
    if (!safeGameId(id)) {
        log::warn("{}: game identifier '{}' refused: pictures not fetched", gameObject().path(),
                  id);
        return {};
    }
    const std::string folder = world().application().streamingAssetsPath();
    // A URL stays as it is; a plain folder becomes a file URL with every odd byte of the
    // path (a space, '#', '?', '%') encoded.
    if (folder.find("://") != std::string::npos) return folder + "/" + id + std::string(fileName);
    // The path is made absolute first, since a file URL has no working directory to resolve a
    // relative one against.
    return fileUrl(
        std::filesystem::absolute(std::filesystem::path(folder) / (id + std::string(fileName))));
}

void AdsConsentFirstController::UserSplashScreen() {
    // The splash location goes through imagePath2 before consent picture 2 takes it over.
    imagePath2 = location(splashFile);
    if (!imagePath2.empty()) startRoutine(loadPicture(imagePath2, Picture::splash));
}

// The splash is hidden before the location is checked, so it goes away even when no fetch starts.
// The first consent page is opened later, by loadPicture(), once its picture is there.
void AdsConsentFirstController::Consent1Load() {
    UserSplash->setActive(false);
    imagePath1 = location(consent1File);
    if (!imagePath1.empty()) startRoutine(loadPicture(imagePath1, Picture::consent1));
}

void AdsConsentFirstController::Consent2Load() {
    imagePath2 = location(consent2File);
    if (!imagePath2.empty()) startRoutine(loadPicture(imagePath2, Picture::consent2));
}

// The URL is taken by value so that the routine owns its copy across the wait. Consent2Load()
// overwrites imagePath2 while the splash fetch may still be running, and a reference would then
// name the wrong picture. Both failure exits come before any page is touched.
Routine AdsConsentFirstController::loadPicture(std::string url, Picture which) {
    // A local file read through the web request, delivered on the main thread.
    WebResponse response = co_await WebGet{world(), url, 10, WebAnswer::picture};
    if (!response.ok()) {
        log::warn("filenotfound{}", response.error.empty()
                                        ? fmt::format("status {} for {}", response.status, url)
                                        : response.error);
        co_return;
    }
    auto texture = std::make_unique<Sprite>();
    // Width and height are read from the encoded bytes here, before the body is moved into the
    // sprite further down.
    if (!pictureSize(response.body, texture->width, texture->height)) {
        log::warn("filenotfound{} is not a picture", url);
        co_return;
    }
    GameObject& page = which == Picture::splash     ? *UserSplash
                       : which == Picture::consent1 ? *consentad_untickpanel
                                                    : *consenttad_tickpanel;
    // A page without an Image drops the picture, yet the check for opening the first consent page
    // below still runs.
    if (Image* image = page.getComponent<Image>()) {
        texture->file = url;
        texture->encoded = std::make_shared<const std::string>(std::move(response.body));
        texture->pivot = {0.5f, 0.5f};
        texture->pixelsPerUnit = 128;
        texture->setName(page.name() + " picture");
        image->setEnabled(true);
        // The scene takes ownership of the sprite through addAsset(), and the page keeps a Ref to
        // it. White in the next step leaves the picture untinted.
        image->sprite =
            Ref<Sprite>(static_cast<Sprite*>(&gameObject().scene()->addAsset(std::move(texture))));
        image->color = {1, 1, 1, 1};
    }
    // Only the first consent picture opens a page. Both tests are needed: left_ covers an answer
    // given in this scene, including a refusal stored as 0, and the store covers consent recorded
    // by On_consentokMainbutton().
    if (which == Picture::consent1 && !left_ && world().store().getInt(keys::ConsentAd, 0) == 0)
        consentad_untickpanel->setActive(true);
}

// The menu loads 8 seconds after the start, 3 before the interstitial request and 5 after it. The
// request returns nothing to wait on, so the second wait has the same length whether or not an ad
// was shown.
Routine AdsConsentFirstController::WaitForMainMenu() {
    co_await WaitSeconds{3};
    requestInterstitial(*this);
    co_await WaitSeconds{5};
    SceneManager::of(world()).loadScene(scenes::menuBuildIndex);
}

}  // namespace hp::game

using hp::game::AdsConsentFirstController;
using hp::game::GameId;

HP_REGISTER(GameId).field("gameid", &GameId::gameid);

// These strings are the names by which fields and operations are looked up, so renaming a member
// does not rename its entry. Values set for imagePath1 and imagePath2 are overwritten by the load
// methods.
HP_REGISTER(AdsConsentFirstController)
    .field("consentad_untickpanel", &AdsConsentFirstController::consentad_untickpanel)
    .field("consenttad_tickpanel", &AdsConsentFirstController::consenttad_tickpanel)
    .field("UserSplash", &AdsConsentFirstController::UserSplash)
    .field("PrivacyLink", &AdsConsentFirstController::PrivacyLink)
    .field("moreGamesURL", &AdsConsentFirstController::moreGamesURL)
    .field("imagePath1", &AdsConsentFirstController::imagePath1)
    .field("imagePath2", &AdsConsentFirstController::imagePath2)
    .field("Slider", &AdsConsentFirstController::Slider)
    .op("On_tickbutton", &AdsConsentFirstController::On_tickbutton)
    .op("On_Untickbutton", &AdsConsentFirstController::On_Untickbutton)
    .op("Okbutton", &AdsConsentFirstController::Okbutton)
    .op("NoThanksButton", &AdsConsentFirstController::NoThanksButton)
    .op("On_withdraw", &AdsConsentFirstController::On_withdraw)
    .op("On_consentokMainbutton", &AdsConsentFirstController::On_consentokMainbutton)
    .op("OnMoreButtonClicked", &AdsConsentFirstController::OnMoreButtonClicked)
    .op("PrivacyOpen", &AdsConsentFirstController::PrivacyOpen)
    .op("UserSplashScreen", &AdsConsentFirstController::UserSplashScreen)
    .op("Consent1Load", &AdsConsentFirstController::Consent1Load)
    .op("Consent2Load", &AdsConsentFirstController::Consent2Load);
