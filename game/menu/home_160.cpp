/*
 * Drives the menu scenes through operations that buttons call by name. Page buttons switch objects
 * on and off, and sound buttons play an AudioSource. A level button works in two stages:
 * selectLevel stores the index under the mode's own key and schedules an operation by name, and
 * that operation later loads the mode's scene. The levelButtons table links the stages, so its
 * names, the delay methods and the registrations at the end must agree.
 */
#include "game/menu/home_160.hpp"

#include <array>
#include <string_view>

#include "engine/core/checked.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/media/audio.hpp"
#include "engine/platform/application.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"
#include "game/foundation/current_instance.hpp"
#include "game/foundation/modes.hpp"

namespace hp::game {

namespace {

// The delayed operation that loads each mode's level scene, by mode.
struct LevelButton {
    Mode mode;
    std::string_view loadOp;
};
// The rows must follow the mode numbers from 1 without gaps, because buttonOf finds a row by
// position and does not compare the mode field.
constexpr std::array<LevelButton, 5> levelButtons{{
    {Mode::carTransport, "delay"},
    {Mode::bikeTransport, "delaybike"},
    {Mode::carParking, "delayparking"},
    {Mode::bikeParking, "delaybikeparking"},
    {Mode::offroad, "delay_offroad"},
}};

// The level scene opens this long after the level button, on the game clock.
constexpr float levelLoadDelay = 10;

const LevelButton& buttonOf(Mode m) {
    // Mode numbers start at 1 and array positions at 0: car transport, 1, gives row 0 and
    // off-road, 5, gives row 4. The argument must be one of these five, as no range test is made.
    return levelButtons[static_cast<size_t>(static_cast<int32_t>(m) - 1)];
}

void play(GameObject& o, std::string_view what) {
    required(o.getComponent<AudioSource>(), what).Play();
}

}  // namespace

// Every menu scene undoes a pause a level left behind.
void Home_160::awake() {
    world().time().timeScale = 1;
    AudioListener::setVolume(world(), 1);
    AudioListener::setPause(world(), false);
}

// Works as a toggle. A page that is already open is closed and nothing else changes; otherwise the
// listed pages and the loading screen are closed first.
void Home_160::EnableMenu(Ref<GameObject> menu) {
    GameObject& page = *menu;
    if (page.activeSelf()) {
        page.setActive(false);
        return;
    }
    for (size_t i = 0; i < Menus.size(); ++i)
        HP_AT(Menus, static_cast<long long>(i))->setActive(false);
    loadingScreen->setActive(false);
    // Comes last because the page may itself be in Menus, where the loop has just switched it off.
    page.setActive(true);
}

// Only shows the loading screen; no scene is loaded from here.
void Home_160::PlayBTN() {
    loadingScreen->setActive(true);
}

void Home_160::BackBTN() {
    SceneManager::of(world()).loadScene(scenes::M160_Menu);
}

namespace {

// The index is stored before the load is scheduled, so the level scene finds it when it starts.
// SelectLevelParking(7), for example, stores 7 under the car parking key and has delayparking
// called 10 seconds later. The index is stored as given, without a range check.
void selectLevel(Home_160& home, Mode m, int32_t index) {
    home.world().store().setInt(modeInfo(m).selectedLevelKey, index);
    home.invoke(buttonOf(m).loadOp, levelLoadDelay);
}

void loadLevelScene(Home_160& home, Mode m) {
    SceneManager::of(home.world()).loadScene(modeInfo(m).scene);
}

}  // namespace

void Home_160::SelectLevel(int32_t index) {
    selectLevel(*this, Mode::carTransport, index);
}
void Home_160::SelectLevelBike(int32_t index) {
    selectLevel(*this, Mode::bikeTransport, index);
}
void Home_160::SelectLevelParking(int32_t index) {
    selectLevel(*this, Mode::carParking, index);
}
void Home_160::SelectLevelBikeParking(int32_t index) {
    selectLevel(*this, Mode::bikeParking, index);
}
void Home_160::OFfroadLevels(int32_t index) {
    selectLevel(*this, Mode::offroad, index);
}

// This operation and the four after it are what selectLevel schedules. They take no argument, so
// each mode needs its own; the chosen level travels through the store.
void Home_160::delay() {
    loadLevelScene(*this, Mode::carTransport);
}
void Home_160::delaybike() {
    loadLevelScene(*this, Mode::bikeTransport);
}
void Home_160::delayparking() {
    loadLevelScene(*this, Mode::carParking);
}
void Home_160::delaybikeparking() {
    loadLevelScene(*this, Mode::bikeParking);
}
void Home_160::delay_offroad() {
    loadLevelScene(*this, Mode::offroad);
}

// Only opens the exit panel; leaving the game is the separate QuitGame operation.
void Home_160::QuitPannel() {
    exitpanel->setActive(true);
}

// Every store write is already on disk when it returns, so quitting loses nothing.
void Home_160::QuitGame() {
    log::info("{}: quitting", gameObject().path());
    world().application().quit();
}

void Home_160::mainmenu() {
    mainmenu_panel->setActive(true);
}

void Home_160::buttonaudio() {
    play(*buttonsound, "AudioSource on buttonsound");
}

void Home_160::buttonaudio2() {
    play(*buttonsound1, "AudioSource on buttonsound1");
}

void Home_160::buttonaudio_Selection() {
    // Nothing in this class switches Main_Sound back on, so it stays silent after a selection.
    Main_Sound->setActive(false);
    GameObject& click = *buttonsound_Selection;
    // The click object may be inactive until now, so it is activated before its source is asked to
    // play.
    click.setActive(true);
    play(click, "AudioSource on buttonsound_Selection");
}

void Home_160::AdsIcon() {
    world().application().openURL(moreGamesURL);
}

}  // namespace hp::game

using hp::game::Home_160;

// These strings are the names that callers look up. Renaming one of the delay operations here also
// means changing its loadOp in levelButtons, or the scheduled load no longer finds it.
HP_REGISTER(Home_160)
    .field("Menus", &Home_160::Menus)
    .field("loadingScreen", &Home_160::loadingScreen)
    .field("exitpanel", &Home_160::exitpanel)
    .field("mainmenu_panel", &Home_160::mainmenu_panel)
    .field("Main_Sound", &Home_160::Main_Sound)
    .field("buttonsound", &Home_160::buttonsound)
    .field("buttonsound1", &Home_160::buttonsound1)
    .field("buttonsound_Selection", &Home_160::buttonsound_Selection)
    .field("moreGamesURL", &Home_160::moreGamesURL)
    .op("EnableMenu", &Home_160::EnableMenu)
    .op("PlayBTN", &Home_160::PlayBTN)
    .op("BackBTN", &Home_160::BackBTN)
    .op("SelectLevel", &Home_160::SelectLevel)
    .op("SelectLevelBike", &Home_160::SelectLevelBike)
    .op("SelectLevelParking", &Home_160::SelectLevelParking)
    .op("SelectLevelBikeParking", &Home_160::SelectLevelBikeParking)
    .op("OFfroadLevels", &Home_160::OFfroadLevels)
    .op("delay", &Home_160::delay)
    .op("delaybike", &Home_160::delaybike)
    .op("delayparking", &Home_160::delayparking)
    .op("delaybikeparking", &Home_160::delaybikeparking)
    .op("delay_offroad", &Home_160::delay_offroad)
    .op("QuitPannel", &Home_160::QuitPannel)
    .op("QuitGame", &Home_160::QuitGame)
    .op("mainmenu", &Home_160::mainmenu)
    .op("buttonaudio", &Home_160::buttonaudio)
    .op("buttonaudio2", &Home_160::buttonaudio2)
    .op("buttonaudio_Selection", &Home_160::buttonaudio_Selection)
    .op("AdsIcon", &Home_160::AdsIcon);
