#pragma once
// The player's settings: volumes, vibration, fullscreen, shadow quality and key bindings, kept
// in a TOML file (default $XDG_CONFIG_HOME/haulpark/settings.toml). A missing file gives the
// defaults; a bad one is reported in one log line, moved aside and replaced by the defaults.
// Keys this version does not know are kept and written back on save. Volumes are kept in the
// file as percents (0..100).
//
// The world carries one (Settings::of(world)); the settings page edits it. Setting values hands
// the key bindings to the world's Input and the vibration switch to its Application at once;
// the window front end applies the rest (volumes, fullscreen, shadows) when the revision moves.
// Without a path (scenario runs, tests) nothing is ever written.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/core/world.hpp"

namespace hp {

enum class ShadowQuality { off, low, high };

const char* shadowQualityName(ShadowQuality q);

struct SettingsValues {
    float masterVolume = 1.f;  // 0..1, all sound
    float musicVolume = 0.8f;  // 0..1, the level music
    float soundVolume = 1.f;   // 0..1, everything else
    bool vibration = true;     // gamepad rumble
    bool fullscreen = false;
    ShadowQuality shadows = ShadowQuality::high;
    bool ghost = true;  // the level's best run drives along as a ghost
    // Game action -> Input key name ("up", "w", "space", "page up").
    std::map<std::string, std::string> keys = defaultKeys();

    static std::map<std::string, std::string> defaultKeys();
    // Volumes into 0..1 (NaN to the default), unknown actions dropped, empty keys restored.
    void clamp();
    bool operator==(const SettingsValues&) const = default;
};

class Settings : public System {
  public:
    explicit Settings(World& world);
    ~Settings() override;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    static Settings& of(World& world) { return world.system<Settings>(); }
    // $XDG_CONFIG_HOME/haulpark/settings.toml, or ~/.config/haulpark/settings.toml.
    static std::filesystem::path defaultPath();
    // $XDG_PICTURES_DIR/haulpark or ~/Pictures/haulpark.
    static std::filesystem::path screenshotDir();

    // Reads `path` and remembers it for save(). Returns false (and logs one line) when the file
    // exists but cannot be used; the values are then the defaults.
    bool load(const std::filesystem::path& path);
    // No file: defaults, never saved (tests and scenario runs).
    void reset();
    // Writes the file (atomically: a temporary file renamed over it). False and a log line on
    // failure; true without a path.
    bool save() const;

    // Parses a TOML text; `error` says what is wrong (empty on success).
    bool parse(const std::string& text, std::string& error);
    std::string toToml() const;

    const SettingsValues& values() const { return values_; }
    void set(const SettingsValues& v);
    const std::filesystem::path& path() const { return path_; }
    // Grows on every change, so readers apply what changed once.
    uint64_t revision() const { return revision_; }

  private:
    struct Extra;
    void handOn();
    World& world_;
    SettingsValues values_;
    std::unique_ptr<Extra> extra_;  // the file as read, with the keys we do not know
    std::filesystem::path path_;
    uint64_t revision_ = 1;
};

}  // namespace hp
