/*
 * Keeps the edits in draft_ and redraws the page from it with refresh(). The slider handles can
 * run ahead of draft_, so the handlers that change a single setting call readSliders() first;
 * otherwise their refresh() would throw a dragged handle back to its old place. rebinding_ holds
 * the index of the action waiting for a key, or -1, and update() polls the input only while it is
 * set.
 */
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
    // The lambda takes unsigned char because toupper is undefined for negative char values.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

void setText(const Ref<Text>& t, const std::string& s) {
    if (Text* text = t.tryGet()) text->text = s;
}

// Skips the slider's change notification, so a redraw does not look like a drag to its listeners.
void setSlider(const Ref<Slider>& s, float v) {
    if (Slider* slider = s.tryGet()) slider->setValueWithoutNotify(v);
}

// With no slider set, v keeps its value, so the draft is not disturbed.
void readSlider(const Ref<Slider>& s, float& v) {
    if (const Slider* slider = s.tryGet()) v = slider->value();
}

}  // namespace

void SettingsPage::Open() {
    // Reloading here drops edits left over from a visit that ended with Back.
    draft_ = Settings::of(world()).values();
    rebinding_ = -1;
    gameObject().setActive(true);
    showUnder(false);
    refresh();
}

// Apply closes through here as well, once it has saved.
void SettingsPage::Back() {
    rebinding_ = -1;
    gameObject().setActive(false);
    showUnder(true);
}

void SettingsPage::showUnder(bool show) {
    for (size_t i = 0; i < HideWhileOpen.size(); ++i)
        if (GameObject* o = HP_AT(HideWhileOpen, i).tryGet()) o->setActive(show);
}

void SettingsPage::Apply() {
    // Picks up drags made since the last button press, which draft_ does not have yet.
    readSliders();
    Settings& s = Settings::of(world());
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

void SettingsPage::ToggleGhost() {
    readSliders();
    draft_.ghost = !draft_.ghost;
    refresh();
}

void SettingsPage::NextShadows() {
    readSliders();
    // Cycles through three values and wraps: from 2, (2 + 1) % 3 gives 0. The 3 must match the
    // number of qualities.
    draft_.shadows = static_cast<ShadowQuality>((static_cast<int>(draft_.shadows) + 1) % 3);
    refresh();
}

void SettingsPage::RebindKey(int32_t index) {
    // update() indexes kActions with rebinding_ unchecked, so a bad index has to stop here.
    if (index < 0 || index >= kActionCount) {
        log::warn("{}: SettingsPage.RebindKey: no action {} (0 to {})", gameObject().path(), index,
                  kActionCount - 1);
        return;
    }
    readSliders();
    rebinding_ = index;
    refresh();
}

// Points into draft_, so callers change the draft in place; null for a bad row, which they skip.
// op only names the caller in the log.
float* SettingsPage::volume(int32_t row, const char* op) {
    float* rows[] = {&draft_.masterVolume, &draft_.musicVolume, &draft_.soundVolume};
    if (row < 0 || row >= static_cast<int32_t>(std::size(rows))) {
        log::warn("{}: SettingsPage.{}: no volume row {} (0 to 2)", gameObject().path(), op, row);
        return nullptr;
    }
    return rows[row];
}

void SettingsPage::VolumeDown(int32_t row) {
    readSliders();
    // Clamped at the ends of the range: 0.05 steps down to 0, and in VolumeUp 0.95 steps up to 1.
    if (float* v = volume(row, "VolumeDown")) *v = std::max(0.f, *v - kVolumeStep);
    refresh();
}

void SettingsPage::VolumeUp(int32_t row) {
    readSliders();
    if (float* v = volume(row, "VolumeUp")) *v = std::min(1.f, *v + kVolumeStep);
    refresh();
}

void SettingsPage::ResetDefaults() {
    // No readSliders() here, since the defaults replace the volumes too. They stay in the draft
    // until Apply.
    draft_ = SettingsValues{};
    rebinding_ = -1;
    refresh();
}

void SettingsPage::update() {
    if (rebinding_ < 0) return;
    // Taken from the Input: the menus must not also move, press or go back on this key.
    // Enter is the menus' press (and the pad's A gives it with Space): it binds nothing.
    std::string key = world().input().takeKeyDown();
    while (key == "return" || key == "keypad enter") key = world().input().takeKeyDown();
    // No usable key yet: rebinding_ stays set and the next frame asks again.
    if (key.empty()) return;
    if (key != "escape") {
        std::string& mine = draft_.keys[kActions[rebinding_]];
        // One key, one action: whichever action had the key gets this one's old key.
        for (auto& [action, bound] : draft_.keys)
            if (bound == key && &bound != &mine) bound = mine;
        // Must come after the swap, which needs the old key. With throttle on w and brake on s,
        // pressing s for throttle first gives brake w, then throttle s.
        mine = key;
    }
    // Escape ends the wait here too, with the keys unchanged.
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
    setText(GhostText, draft_.ghost ? "GHOST: ON" : "GHOST: OFF");
    // Stops at the shorter of the two lists, so a page with fewer captions still works.
    for (int i = 0; i < kActionCount && i < static_cast<int>(KeyTexts.size()); ++i) {
        std::string bound = i == rebinding_ ? "..." : upper(draft_.keys[kActions[i]]);
        setText(HP_AT(KeyTexts, i), upper(kActions[i]) + "\n" + bound);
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
    .field("GhostText", &SettingsPage::GhostText)
    .field("ShadowsText", &SettingsPage::ShadowsText)
    .field("KeyTexts", &SettingsPage::KeyTexts)
    .field("HintText", &SettingsPage::HintText)
    .field("HideWhileOpen", &SettingsPage::HideWhileOpen)
    .op("Open", &SettingsPage::Open)
    .op("Back", &SettingsPage::Back)
    .op("Apply", &SettingsPage::Apply)
    .op("ToggleVibration", &SettingsPage::ToggleVibration)
    .op("ToggleFullscreen", &SettingsPage::ToggleFullscreen)
    .op("ToggleGhost", &SettingsPage::ToggleGhost)
    .op("NextShadows", &SettingsPage::NextShadows)
    .op("RebindKey", &SettingsPage::RebindKey)
    .op("VolumeDown", &SettingsPage::VolumeDown)
    .op("VolumeUp", &SettingsPage::VolumeUp)
    .op("ResetDefaults", &SettingsPage::ResetDefaults);
