#pragma once
// The menu scenes' controller: page switching, play, back, the level buttons that store the
// chosen level and open its scene 10 seconds later, quit, click sounds and the more-games link.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"

namespace hp::game {

class Home_160 : public Component {
  public:
    std::vector<Ref<GameObject>> Menus;  // the pages EnableMenu switches between
    Ref<GameObject> loadingScreen;
    Ref<GameObject> exitpanel;
    Ref<GameObject> mainmenu_panel;
    Ref<GameObject> Main_Sound;
    Ref<GameObject> buttonsound;
    Ref<GameObject> buttonsound1;
    Ref<GameObject> buttonsound_Selection;
    std::string moreGamesURL;  // the developer's other games

    void awake() override;

    void EnableMenu(Ref<GameObject> menu);
    void PlayBTN();
    void BackBTN();
    void SelectLevel(int32_t index);
    void SelectLevelBike(int32_t index);
    void SelectLevelParking(int32_t index);
    void SelectLevelBikeParking(int32_t index);
    void OFfroadLevels(int32_t index);
    void delay();
    void delaybike();
    void delayparking();
    void delaybikeparking();
    void delay_offroad();
    void QuitPannel();
    void QuitGame();
    void mainmenu();
    void buttonaudio();
    void buttonaudio2();
    void buttonaudio_Selection();
    void AdsIcon();
};

}  // namespace hp::game
