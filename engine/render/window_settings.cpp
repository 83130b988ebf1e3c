/*
 * Carries changed settings over to the mixer, the view and the window, and writes a fullscreen
 * switch made by key back into the settings.
 */
#include "engine/render/window_settings.hpp"

#include "engine/media/audio.hpp"
#include "engine/platform/settings.hpp"
#include "engine/render/game_view.hpp"
#include "engine/render/window.hpp"

namespace hp {

WindowSettings::WindowSettings(World& world, Window& window, GameView& view, bool fullscreen,
                               bool fixed)
    : world_(world),
      settings_(Settings::of(world)),
      window_(window),
      view_(view),
      fixed_(fixed),
      fullscreen_(fullscreen),
      fullscreenSetting_(settings_.values().fullscreen) {}

void WindowSettings::apply() {
    if (applied_ == settings_.revision()) return;
    applied_ = settings_.revision();
    const SettingsValues& s = settings_.values();
    AudioMixer::of(world_).setPlayerVolumes(s.masterVolume, s.musicVolume, s.soundVolume);
    view_.setShadowQuality(s.shadows);
    // Compares with the setting last seen, not with the window, so moving a volume slider leaves a
    // window opened by --fullscreen as it is.
    if (s.fullscreen == fullscreenSetting_) return;
    fullscreenSetting_ = s.fullscreen;
    // The window can only be toggled, so a window already in the wanted state must be skipped.
    if (!fixed_ && fullscreen_ != s.fullscreen) {
        window_.toggleFullscreen();
        fullscreen_ = s.fullscreen;
    }
}

void WindowSettings::toggleFullscreenAndKeep() {
    if (fixed_) return;
    window_.toggleFullscreen();
    fullscreen_ = !fullscreen_;
    // Kept for the next start; applying it changes nothing more.
    SettingsValues s = settings_.values();
    // Both flags are updated before the save, so the next apply() sees no fullscreen change and
    // does not toggle back.
    s.fullscreen = fullscreenSetting_ = fullscreen_;
    settings_.set(s);
    settings_.save();
}

}  // namespace hp
