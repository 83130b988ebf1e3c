/*
 * Holds the player's settings, reads them from a TOML file and writes them back. Parsed values are
 * clamped, compared with the current ones and, if they differ, counted as a new revision and
 * handed on to the input and the application. The parsed document is kept beside them, so a save
 * updates the entries known here and carries the others along. load also sets the path that save
 * writes to; with an empty path, as after reset, save succeeds without writing.
 */
#include "engine/platform/settings.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/core/file_read.hpp"
#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/input.hpp"

namespace fs = std::filesystem;

namespace hp {

// The document as last parsed, including entries this code does not know.
struct Settings::Extra {
    toml::table doc;
};

namespace {

// The position is the numeric value of ShadowQuality, for writing and for reading, so the order
// must follow the enum.
constexpr const char* kShadowNames[] = {"off", "low", "high"};

fs::path homeDir() {
    const char* h = std::getenv("HOME");
    if (h && *h && fs::path(h).is_absolute()) return h;
    // No usable HOME: the account's own home folder, never the working folder.
    if (const passwd* pw = getpwuid(getuid());
        pw && pw->pw_dir && fs::path(pw->pw_dir).is_absolute())
        return pw->pw_dir;
    // Keeps the result absolute when neither source gives a usable folder.
    return "/tmp";
}

// An XDG folder variable: absolute paths only, as the basedir rules ask.
fs::path xdgDir(const char* var, const fs::path& fallback) {
    const char* v = std::getenv(var);
    if (v && *v && fs::path(v).is_absolute()) return v;
    return fallback;
}

// NaN is caught first because clamp would hand it back unchanged.
float volumeOr(float v, float fallback) {
    if (std::isnan(v)) return fallback;
    return std::clamp(v, 0.f, 1.f);
}

}  // namespace

const char* shadowQualityName(ShadowQuality q) {
    int i = std::clamp(static_cast<int>(q), 0, 2);
    return kShadowNames[i];
}

std::map<std::string, std::string> SettingsValues::defaultKeys() {
    return {{"throttle", "w"}, {"brake", "s"},         {"left", "a"},
            {"right", "d"},    {"handbrake", "space"}, {"camera", "c"}};
}

// A volume outside 0..1 moves to the nearer end, so 1.4 becomes 1, while a NaN or an unknown
// shadow value goes back to its default.
void SettingsValues::clamp() {
    SettingsValues d;
    masterVolume = volumeOr(masterVolume, d.masterVolume);
    musicVolume = volumeOr(musicVolume, d.musicVolume);
    soundVolume = volumeOr(soundVolume, d.soundVolume);
    if (static_cast<int>(shadows) < 0 || static_cast<int>(shadows) > 2) shadows = d.shadows;
    // Starts from the defaults and takes over non-empty keys for those actions only. The result
    // holds exactly the known actions: others are dropped, and missing ones get their default.
    std::map<std::string, std::string> k = defaultKeys();
    for (auto& [action, key] : k) {
        auto it = keys.find(action);
        if (it != keys.end() && !it->second.empty()) key = it->second;
    }
    keys = std::move(k);
}

Settings::Settings(World& world) : world_(world), extra_(std::make_unique<Extra>()) {
    handOn();
}
// Defaulted here, where Extra is a complete type, as unique_ptr needs to delete it.
Settings::~Settings() = default;

void Settings::handOn() {
    world_.input().setKeyBindings(values_.keys);
    world_.application().setVibrationEnabled(values_.vibration);
}

fs::path Settings::defaultPath() {
    return xdgDir("XDG_CONFIG_HOME", homeDir() / ".config") / "haulpark" / "settings.toml";
}

fs::path Settings::screenshotDir() {
    return xdgDir("XDG_PICTURES_DIR", homeDir() / "Pictures") / "haulpark";
}

// Compares after clamping, so a call that changes nothing leaves the revision alone: with the
// master volume at 1, asking for 1.4 is such a call.
void Settings::set(const SettingsValues& v) {
    SettingsValues c = v;
    c.clamp();
    if (c == values_) return;
    values_ = std::move(c);
    ++revision_;
    handOn();
}

void Settings::reset() {
    path_.clear();
    extra_->doc = toml::table{};
    set(SettingsValues{});
}

// A syntax error returns before anything is stored, so the current values and document stay.
// Entries of the wrong type do not fail the parse; they keep their defaults and are named in one
// warning.
bool Settings::parse(const std::string& text, std::string& error) {
    toml::table doc;
    try {
        doc = toml::parse(text);
    } catch (const toml::parse_error& e) {
        std::ostringstream s;
        s << "line " << e.source().begin.line << ": " << e.description();
        error = s.str();
        return false;
    }
    // Begins with the defaults and not the current values, so an entry absent from the text
    // returns to its default.
    SettingsValues v;
    std::vector<std::string> wrong;
    auto num = [&](const char* path, float& out) {
        toml::node_view n = doc.at_path(path);
        if (!n) return;
        // The file holds percents and the program fractions, so 80 becomes 0.8. The range is left
        // to set: 250 gives 2.5 here and is clamped to 1.
        if (auto d = n.value<double>(); d && n.is_number())
            out = static_cast<float>(*d / 100.0);
        else
            wrong.emplace_back(path);
    };
    auto flag = [&](const char* path, bool& out) {
        toml::node_view n = doc.at_path(path);
        if (!n) return;
        if (auto b = n.as_boolean())
            out = b->get();
        else
            wrong.emplace_back(path);
    };
    num("audio.master", v.masterVolume);
    num("audio.music", v.musicVolume);
    num("audio.sound", v.soundVolume);
    flag("controls.vibration", v.vibration);
    flag("graphics.fullscreen", v.fullscreen);
    flag("graphics.ghost", v.ghost);
    if (toml::node_view n = doc.at_path("graphics.shadows")) {
        auto s = n.value<std::string>();
        // A value that is not a string ends at the same marker as an unknown name, so both are
        // reported alike.
        auto* e = s ? std::find(std::begin(kShadowNames), std::end(kShadowNames), *s)
                    : std::end(kShadowNames);
        if (e != std::end(kShadowNames))
            v.shadows = static_cast<ShadowQuality>(e - std::begin(kShadowNames));
        else
            wrong.emplace_back("graphics.shadows");
    }
    // An action outside defaultKeys is accepted here and dropped by clamp, but it stays in the
    // document and toToml writes it out again.
    if (toml::table* keys = doc.at_path("controls.keys").as_table())
        for (auto& [action, node] : *keys) {
            std::string a(action.str());
            if (auto k = node.value<std::string>(); k && !k->empty())
                v.keys[a] = *k;
            else
                wrong.push_back("controls.keys." + a);
        }
    if (!wrong.empty()) {
        std::string list;
        for (auto& w : wrong) list += (list.empty() ? "" : ", ") + w;
        log::warn("settings: ignoring values of the wrong type: {}", list);
    }
    extra_->doc = std::move(doc);
    set(v);
    error.clear();
    return true;
}

std::string Settings::toToml() const {
    toml::table doc = extra_->doc;  // keeps what we do not know
    auto section = [&](const char* name) -> toml::table& {
        // Also replaces an entry that has the name but is no table, such as audio = 3, so the
        // reference below is valid.
        if (!doc[name].is_table()) doc.insert_or_assign(name, toml::table{});
        return *doc[name].as_table();
    };
    // Whole percents: easy to edit by hand, and no 0.800000011920929 in the file.
    auto vol = [](float f) { return static_cast<int64_t>(std::lround(f * 100.f)); };
    toml::table& audio = section("audio");
    audio.insert_or_assign("master", vol(values_.masterVolume));
    audio.insert_or_assign("music", vol(values_.musicVolume));
    audio.insert_or_assign("sound", vol(values_.soundVolume));
    toml::table& graphics = section("graphics");
    graphics.insert_or_assign("fullscreen", values_.fullscreen);
    graphics.insert_or_assign("ghost", values_.ghost);
    graphics.insert_or_assign("shadows", std::string(shadowQualityName(values_.shadows)));
    toml::table& controls = section("controls");
    controls.insert_or_assign("vibration", values_.vibration);
    if (!controls["keys"].is_table()) controls.insert_or_assign("keys", toml::table{});
    toml::table& keys = *controls["keys"].as_table();
    for (auto& [action, key] : values_.keys) keys.insert_or_assign(action, key);
    std::ostringstream out;
    // Written anew each time, because the parsed document holds no comments; those a player added
    // by hand are not carried over.
    out << "# haulpark settings\n" << doc << "\n";
    return out.str();
}

namespace {

// `<file>.bad`, or `.bad-2`, `.bad-3`… when earlier damaged copies are there: none is lost.
fs::path freeBadName(const fs::path& path) {
    std::error_code ec;
    fs::path aside = path;
    aside += ".bad";
    // symlink_status does not follow links, so a dangling link also counts as a taken name.
    for (int n = 2; fs::exists(fs::symlink_status(aside, ec)) && n < 1000; ++n) {
        aside = path;
        aside += ".bad-" + std::to_string(n);
    }
    return aside;
}

// Writes all of `text` to a new file at `path` and syncs it; false (with errno) on failure.
// A file size limit makes write() fail (SIGXFSZ is ignored) like a full disk.
bool writeSynced(const fs::path& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    // write may take only part: if 3000 of 5000 bytes go out, the next round starts at 3000 and
    // asks for 2000. An interrupted call is tried again.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The data has to reach the disk before the caller renames the file, or a crash could leave
    // the final name on incomplete contents.
    const bool ok = done == text.size() && ::fsync(fd) == 0;
    // close can change errno, and save logs it as the cause.
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

// The rename lives in the folder's own data, which syncing the file does not cover. Failure is not
// reported, since the new file is already in place.
void fsyncFolder(const fs::path& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace

// Goes back to the defaults first, so nothing from an earlier file remains. A missing file counts
// as success and its path is kept, so a later save creates it. False means that something was
// there but could not be used.
bool Settings::load(const fs::path& path) {
    path_ = path;
    extra_->doc = toml::table{};
    set(SettingsValues{});
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        log::info("settings: no {} yet; using the defaults", path.string());
        return true;
    }
    if (!fs::is_regular_file(status)) {
        // A FIFO, a device or a folder: never read, never replaced.
        log::warn("settings: {} is not a regular file; using the defaults, not saved",
                  path.string());
        // With no path, save writes nothing, so its rename cannot replace what was found here.
        path_.clear();
        return false;
    }
    FileRead in = readRegularFile(path, fileLimit::settings);
    std::string error = in.error;
    if (!in.ok() || !parse(in.bytes, error)) {
        if (error.empty()) error = "cannot be read";
        // Keep the player's file for a look, and start again from the defaults.
        const fs::path aside = freeBadName(path);
        fs::rename(path, aside, ec);
        log::warn("settings: {} is not usable ({}); using the defaults{}", path.string(), error,
                  ec ? std::string() : " (the old file is now " + aside.string() + ")");
        extra_->doc = toml::table{};
        set(SettingsValues{});
        // Skipped when the old file could not be moved, since saving now would replace the
        // player's only copy.
        if (!ec) save();
        return false;
    }
    return true;
}

// Written to a temporary file, synced, renamed into place and the folder synced: a crash
// leaves the old settings or the new ones, never half a file.
bool Settings::save() const {
    if (path_.empty()) return true;
    std::error_code ec;
    fs::create_directories(path_.parent_path(), ec);
    // Placed beside the target, because a rename cannot cross file systems.
    fs::path tmp = path_;
    tmp += ".tmp";
    if (!writeSynced(tmp, toToml())) {
        log::error("settings: cannot write {} ({})", tmp.string(), std::strerror(errno));
        fs::remove(tmp, ec);
        return false;
    }
    fs::rename(tmp, path_, ec);
    if (ec) {
        log::error("settings: cannot replace {} ({})", path_.string(), ec.message());
        fs::remove(tmp, ec);
        return false;
    }
    fsyncFolder(path_.parent_path());
    return true;
}

}  // namespace hp
