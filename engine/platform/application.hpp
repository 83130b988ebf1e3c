#pragma once
// Process-level services: quitting, opening URLs, network reachability, screen settings.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace hp {

enum class Reachability { notReachable, viaCarrier, viaLocalArea };

class Application {
  public:
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Opens a URL with the opener set (the window sets the desktop's handler, xdg-open, which
    // gets the URL as one argument, never through a shell); without one, headless, the URL is
    // only logged. Only http://, https:// and mailto: URLs are handed on (schemes in any case);
    // returns false otherwise.
    bool openURL(const std::string& url);
    // Starts xdg-open URL as a child process, with no shell; returns once it has started (its
    // exit is awaited off the main thread and a failure logged).
    static bool desktopOpener(const std::vector<std::string>& argv);
    // Tests replace the launcher to see what would be opened.
    void setUrlOpener(std::function<bool(const std::vector<std::string>& argv)> f) {
        opener_ = std::move(f);
    }
    const std::vector<std::string>& openedUrls() const { return opened_; }

    // Device vibration: the window front end routes it to gamepad rumble; headless it is a log
    // line.
    void vibrate(float strength = 0.75f, int milliseconds = 250);
    void setVibrator(std::function<void(float strength, int milliseconds)> f) {
        vibrator_ = std::move(f);
    }
    // The player's switch: off, vibrate() does nothing at all.
    void setVibrationEnabled(bool on) { vibration_ = on; }
    bool vibrationEnabled() const { return vibration_; }

    Reachability internetReachability() const;

    // The read-only folder of pictures the game reads at run time (consent and splash pages).
    const std::string& streamingAssetsPath() const { return streamingAssets_; }
    void setStreamingAssetsPath(std::string path) { streamingAssets_ = std::move(path); }
    // Overrides the check (scenario `net reachable true|false`); nullopt restores it.
    void setReachabilityOverride(std::optional<Reachability> r) { override_ = r; }

  private:
    bool quitRequested_ = false;
    std::function<bool(const std::vector<std::string>&)> opener_;
    std::vector<std::string> opened_;
    std::optional<Reachability> override_;
    std::function<void(float, int)> vibrator_;
    bool vibration_ = true;
    std::string streamingAssets_;
};

class Screen {
  public:
    // Seconds before the screen dims; negative: never (the game keeps it on while playing).
    static constexpr int neverSleep = -1;
    int sleepTimeout() const { return sleepTimeout_; }
    void setSleepTimeout(int s) { sleepTimeout_ = s; }
    int width() const { return width_; }
    int height() const { return height_; }
    void setSize(int w, int h) {
        width_ = w > 0 ? w : 1;
        height_ = h > 0 ? h : 1;
    }

  private:
    int sleepTimeout_ = 0;
    int width_ = 1280;
    int height_ = 720;
};

}  // namespace hp
