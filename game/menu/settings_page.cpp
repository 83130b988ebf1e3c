#include "game/menu/settings_page.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "engine/core/checked.hpp"
#include "engine/core/gameobject.hpp"
#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/input.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/ui/controls.hpp"
#include "engine/ui/text.hpp"

namespace hp::game {

namespace {

constexpr int kActionCount = static_cast<int>(std::size(SettingsPage::kActions));

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

void setText(const Ref<Text>& t, const std::string& s) {
    if (Text* text = t.tryGet()) text->text = s;
}

void setSlider(const Ref<Slider>& s, float v) {
    if (Slider* slider = s.tryGet()) slider->setValueWithoutNotify(v);
}

void readSlider(const Ref<Slider>& s, float& v) {
    if (const Slider* slider = s.tryGet()) v = slider->value();
}

}  // namespace

void SettingsPage::Open() {
    draft_ = Settings::current().values();
    rebinding_ = -1;
    gameObject().setActive(true);
    refresh();
}

void SettingsPage::Back() {
    rebinding_ = -1;
    gameObject().setActive(false);
}

void SettingsPage::Apply() {
    readSliders();
    Settings& s = Settings::current();
    s.set(draft_);
    s.save();
    Back();
}

void SettingsPage::ToggleVibration() {
    readSliders();
    draft_.vibration = !draft_.vibration;
    refresh();
}

void SettingsPage::ToggleFullscreen() {
    readSliders();
    draft_.fullscreen = !draft_.fullscreen;
    refresh();
}

void SettingsPage::NextShadows() {
    readSliders();
    draft_.shadows = static_cast<ShadowQuality>((static_cast<int>(draft_.shadows) + 1) % 3);
    refresh();
}

void SettingsPage::RebindKey(int32_t index) {
    if (index < 0 || index >= kActionCount) {
        log::warn("{}: SettingsPage.RebindKey: no action {} (0 to {})", gameObject().path(), index,
                  kActionCount - 1);
        return;
    }
    readSliders();
    rebinding_ = index;
    refresh();
}

void SettingsPage::ResetDefaults() {
    draft_ = SettingsValues{};
    rebinding_ = -1;
    refresh();
}

void SettingsPage::update() {
    if (rebinding_ < 0) return;
    std::string key = world().input().firstKeyDown();
    if (key.empty()) return;
    if (key != "escape") draft_.keys[kActions[rebinding_]] = key;
    rebinding_ = -1;
    refresh();
}

void SettingsPage::readSliders() {
    readSlider(MasterSlider, draft_.masterVolume);
    readSlider(MusicSlider, draft_.musicVolume);
    readSlider(SoundSlider, draft_.soundVolume);
}

void SettingsPage::refresh() {
    setSlider(MasterSlider, draft_.masterVolume);
    setSlider(MusicSlider, draft_.musicVolume);
    setSlider(SoundSlider, draft_.soundVolume);
    setText(VibrationText, draft_.vibration ? "VIBRATION: ON" : "VIBRATION: OFF");
    setText(FullscreenText, draft_.fullscreen ? "FULLSCREEN: ON" : "FULLSCREEN: OFF");
    setText(ShadowsText, "SHADOWS: " + upper(shadowQualityName(draft_.shadows)));
    for (int i = 0; i < kActionCount && i < static_cast<int>(KeyTexts.size()); ++i) {
        std::string bound = i == rebinding_ ? "..." : upper(draft_.keys[kActions[i]]);
        setText(HP_AT(KeyTexts, i), upper(kActions[i]) + ": " + bound);
    }
    setText(HintText, rebinding_ >= 0 ? "PRESS A KEY (ESC KEEPS IT)" : "");
}

}  // namespace hp::game

using hp::game::SettingsPage;

HP_REGISTER(SettingsPage)
    .field("MasterSlider", &SettingsPage::MasterSlider)
    .field("MusicSlider", &SettingsPage::MusicSlider)
    .field("SoundSlider", &SettingsPage::SoundSlider)
    .field("VibrationText", &SettingsPage::VibrationText)
    .field("FullscreenText", &SettingsPage::FullscreenText)
    .field("ShadowsText", &SettingsPage::ShadowsText)
    .field("KeyTexts", &SettingsPage::KeyTexts)
    .field("HintText", &SettingsPage::HintText)
    .op("Open", &SettingsPage::Open)
    .op("Back", &SettingsPage::Back)
    .op("Apply", &SettingsPage::Apply)
    .op("ToggleVibration", &SettingsPage::ToggleVibration)
    .op("ToggleFullscreen", &SettingsPage::ToggleFullscreen)
    .op("NextShadows", &SettingsPage::NextShadows)
    .op("RebindKey", &SettingsPage::RebindKey)
    .op("ResetDefaults", &SettingsPage::ResetDefaults);
