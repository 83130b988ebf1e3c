#pragma once
// Everything one frame draws into the window: the 3D scene, the UI and labels, and the
// developer overlay on top. It renders into its own framebuffer (multisampled for the scene),
// so screenshots read exactly what the player saw, window or offscreen.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/gl.hpp"

union SDL_Event;

namespace hp {

enum class ShadowQuality;
class AdOverlay;
class DevOverlay;
class SceneRenderer;
class TextureCache;
class UiFonts;
class UiRenderer;
class Window;
class World;

struct ViewConfig {
    // Folders picture and font paths are relative to, searched in order.
    std::vector<std::filesystem::path> assetDirs;
    // Samples for the 3D scene; 0 draws without multisampling, -1 picks: 4, or 0 on software
    // GL, where multisampling costs more than it shows.
    int msaa = -1;
};

// A frame read back: RGBA, top row first.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
};

struct FrameTimes {
    double worldMs = 0;   // World::frame
    double renderMs = 0;  // our CPU work: scene prepare + UI and overlay draw lists
    double frameMs = 0;   // the whole loop iteration, swap included
};

class GameView {
  public:
    GameView(Window& window, ViewConfig config);
    ~GameView();
    GameView(const GameView&) = delete;
    GameView& operator=(const GameView&) = delete;

    bool ready() const { return ready_; }
    // A software rasteriser (llvmpipe and the like): the view draws lighter by default.
    bool softwareGl() const { return software_; }
    // ImGui sees the event (the overlay's widgets); true when the overlay wants the pointer or
    // keyboard, so the game should not get it.
    bool processEvent(const SDL_Event& e);

    // Draws one frame of the world into the view's framebuffer and shows it in the window.
    void render(World& world, const FrameTimes& last = {});
    // The last frame drawn, read before the window swaps it away.
    Pixels capture() const;
    bool writeScreenshot(const std::filesystem::path& file) const;

    DevOverlay& overlay() { return *overlay_; }
    // While a recorded run plays, at this speed: the replay panel (engine/render/replay_panel);
    // 0: none.
    void setReplaySpeed(int speed) { replaySpeed_ = speed; }
    // Shadow map size and filtering for a quality step (cheaper on software GL).
    void setShadowQuality(ShadowQuality q);
    AdOverlay& ads() { return *ads_; }
    SceneRenderer& scene() { return *scene_; }
    TextureCache& textures() { return *textures_; }
    const UiFonts& fonts() const { return *fonts_; }
    double lastUiMs() const { return uiMs_; }

  private:
    void drawReplayPanel(World& world);
    void ensureTargets(int width, int height);
    void releaseTargets();

    Window& window_;
    ViewConfig config_;
    bool ready_ = false;
    bool software_ = false;
    void* imgui_ = nullptr;  // ImGuiContext
    std::unique_ptr<TextureCache> textures_;
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<UiFonts> fonts_;
    std::unique_ptr<UiRenderer> ui_;
    std::unique_ptr<DevOverlay> overlay_;
    std::unique_ptr<AdOverlay> ads_;
    int width_ = 0, height_ = 0, samples_ = 0;
    bool drawn_ = false;  // a frame is in the window's back buffer (or frameFbo_)
    GLuint frameFbo_ = 0, frameColor_ = 0, frameDepth_ = 0;  // the resolved multisampled frame
    GLuint msFbo_ = 0, msColor_ = 0, msDepth_ = 0;
    double uiMs_ = 0;
    int replaySpeed_ = 0;
};

}  // namespace hp
