#pragma once
// The settings page of the main menu and the pause panel: volume sliders (with step buttons for
// keys and gamepads), vibration, fullscreen and shadow toggles, and the driving keys. It edits a
// copy of the player's settings; Apply makes them current and saves the file, Back leaves them as
// they were. Lives on the page's panel object, which Open shows and Back / Apply hide.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/platform/settings.hpp"

namespace hp {
class Slider;
class Text;
}  // namespace hp

namespace hp::game {

class SettingsPage final : public Component {
  public:
    // Actions shown in KeyTexts, in this order.
    static constexpr const char* kActions[] = {"throttle", "brake",     "left",
                                               "right",    "handbrake", "camera"};

    Ref<Slider> MasterSlider, MusicSlider, SoundSlider;
    Ref<Text> VibrationText, FullscreenText, ShadowsText, GhostText;
    std::vector<Ref<Text>> KeyTexts;  // one caption per action, as kActions
    Ref<Text> HintText;               // "PRESS A KEY" while rebinding
    // Hidden while the page shows, shown again when it closes: the pause panel's ads, which
    // the window draws over everything.
    std::vector<Ref<GameObject>> HideWhileOpen;

    void Open();
    void Back();
    void Apply();
    void ToggleVibration();
    void ToggleFullscreen();
    void ToggleGhost();
    void NextShadows();
    // Waits for the next key and binds it to action `index` (Escape keeps the old one, Enter
    // is not taken).
    void RebindKey(int32_t index);
    void ResetDefaults();
    // The buttons beside each slider (rows: master, music, sound), for keys and gamepads.
    void VolumeDown(int32_t row);
    void VolumeUp(int32_t row);
    static constexpr float kVolumeStep = 0.1f;

    const SettingsValues& draft() const { return draft_; }
    bool rebinding() const { return rebinding_ >= 0; }

    void update() override;

  private:
    void readSliders();
    void showUnder(bool show);
    float* volume(int32_t row, const char* op);
    void refresh();

    SettingsValues draft_;
    int rebinding_ = -1;
};

}  // namespace hp::game
