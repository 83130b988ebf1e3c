#pragma once
// Plain values of the ad network SDK: sizes, screen positions, requests, errors, rewards and
// the initialisation report.
#include <map>
#include <string>
#include <vector>

namespace hp::ads {

// Size in reference pixels (the UI's 1280×720). A full-width ("smart") banner spans the screen.
struct AdSize {
    int width = 320;
    int height = 50;
    bool fullWidth = false;
    static AdSize banner() { return {320, 50, false}; }
    static AdSize smartBanner() { return {0, 50, true}; }
    static AdSize mediumRectangle() { return {300, 250, false}; }
    bool operator==(const AdSize&) const = default;
};

enum class AdPosition { top, bottom, topLeft, topRight, bottomLeft, bottomRight, center };
const char* positionName(AdPosition p);

struct AdRequest {
    std::vector<std::string> keywords;
    std::map<std::string, std::string> extras;
};

class AdRequestBuilder {
  public:
    AdRequestBuilder& addKeyword(std::string k) {
        r_.keywords.push_back(std::move(k));
        return *this;
    }
    AdRequestBuilder& addExtra(std::string key, std::string value) {
        r_.extras[std::move(key)] = std::move(value);
        return *this;
    }
    AdRequest build() const { return r_; }

  private:
    AdRequest r_;
};

enum class AdErrorCode { internalError = 0, invalidRequest = 1, networkError = 2, noFill = 3 };

struct AdError {
    AdErrorCode code = AdErrorCode::internalError;
    std::string message;
};
// The error every load gets while the device is offline.
inline AdError networkError() {
    return {AdErrorCode::networkError, "Network error: the device is offline"};
}
inline AdError noFill() {
    return {AdErrorCode::noFill, "No fill: no ad to show"};
}

struct Reward {
    std::string type;
    double amount = 0;
};

enum class AdapterState { notReady, ready };
struct AdapterStatus {
    AdapterState initializationState = AdapterState::notReady;
    std::string description;
    int latencyMs = 0;
};
struct InitializationStatus {
    std::map<std::string, AdapterStatus> adapterStatusMap;
};

// A house ad: one of the game's own pictures with its words, drawn by the window front end.
struct HouseAd {
    // Under the assets folder, without the ending: + ".png" full screen (16:9), + "_banner.png"
    // (32:5), + "_mrec.png" (6:5).
    std::string picture;
    std::string title;
    std::string line;
};

}  // namespace hp::ads
