#pragma once
// The first scene: the game identifier (GameId) and the splash and advertising-consent pages
// (AdsConsentFirstController), which lead on to the main menu.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"

namespace hp::game {

class GameId : public Component {
  public:
    std::string gameid;

    void awake() override;
};

// A game identifier goes into a file path: only letters, digits, '-', '_' and '.', and no "..".
bool safeGameId(std::string_view id);

class AdsConsentFirstController : public Component {
  public:
    Ref<GameObject> consentad_untickpanel;
    Ref<GameObject> consenttad_tickpanel;
    Ref<GameObject> UserSplash;
    std::string PrivacyLink;
    std::string moreGamesURL;
    std::string imagePath1, imagePath2;
    Ref<GameObject> Slider;  // its animator runs on the returning player's splash

    void start() override;

    void On_tickbutton();
    void On_Untickbutton();
    void Okbutton();
    // The way on without agreeing: "ConsentAd" is stored as 0 and the game goes on as after
    // OK. The ads are the game's own house ads either way, chosen with nothing about the
    // player; the pages come back on the next launch.
    void NoThanksButton();
    void On_withdraw();
    void On_consentokMainbutton();
    void OnMoreButtonClicked();
    void PrivacyOpen();
    void UserSplashScreen();
    void Consent1Load();
    void Consent2Load();
    Routine WaitForMainMenu();

  private:
    enum class Picture { splash, consent1, consent2 };
    // Leaves the consent pages for the splash, keeping `consent`, and starts the wait.
    void leavePages(int32_t consent);
    bool left_ = false;  // a late consent picture must not bring its page back
    // The location of a picture, or empty (logged) when the stored identifier is unsafe.
    std::string location(std::string_view fileName) const;
    Routine loadPicture(std::string url, Picture which);
};

}  // namespace hp::game
