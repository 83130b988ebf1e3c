/*
 * Draws one frame of a world in layers and can read it back as a picture. The constructor builds
 * the ImGui context, fonts, textures and the renderers that share them; render then prepares and
 * draws the 3D scene, resolves it if multisampled, and adds the UI, ads, replay panel and
 * developer overlay through a single ImGui frame. samples_ decides the route: zero draws straight
 * into the window, otherwise the frame passes through msFbo_ and frameFbo_ before being copied
 * there. Methods that touch GL or ImGui state first make this view's contexts current, since
 * several views may coexist.
 */
#include "engine/render/game_view.hpp"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <string>

#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/settings.hpp"
#include "engine/render/ad_overlay.hpp"
#include "engine/render/dev_overlay.hpp"
#include "engine/render/fonts.hpp"
#include "engine/render/host.hpp"
#include "engine/render/replay_panel.hpp"
#include "engine/render/scene_renderer.hpp"
#include "engine/render/textures.hpp"
#include "engine/render/ui_renderer.hpp"
#include "engine/render/window.hpp"
#include "engine/ui/canvas.hpp"

namespace hp {
namespace {

double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

void styleOverlay() {
    ImGui::StyleColorsDark();
    ImGuiStyle& s = ImGui::GetStyle();
    s.WindowRounding = 6;
    s.FrameRounding = 3;
    s.WindowBorderSize = 0;
    s.FramePadding = ImVec2(4, 2);
    s.ItemSpacing = ImVec2(6, 3);
    s.Colors[ImGuiCol_WindowBg].w = 0.88f;
}

}  // namespace

GameView::GameView(Window& window, ViewConfig config)
    : window_(window), config_(std::move(config)) {
    IMGUI_CHECKVERSION();
    auto* ctx = ImGui::CreateContext();
    imgui_ = ctx;
    // Must come before the style and the fonts, because both write into whichever context is
    // current.
    ImGui::SetCurrentContext(ctx);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini next to wherever the game was started
    io.LogFilename = nullptr;
    styleOverlay();
    // Textures and fonts come first because the renderers below are constructed from references to
    // them.
    textures_ = std::make_unique<TextureCache>();
    textures_->setSearchDirs(config_.assetDirs);
    fonts_ = std::make_unique<UiFonts>();
    fonts_->load(config_.assetDirs);
    bool sdlOk = ImGui_ImplSDL2_InitForOpenGL(window.sdl(), window.context());
    bool glOk = ImGui_ImplOpenGL3_Init(host::glslVersion());
    if (!sdlOk || !glOk)
        log::error("render: Dear ImGui back ends did not start (sdl {}, gl {})", sdlOk, glOk);
    scene_ = std::make_unique<SceneRenderer>(*textures_);
    ui_ = std::make_unique<UiRenderer>(*textures_, *fonts_);
    overlay_ = std::make_unique<DevOverlay>();
    ads_ = std::make_unique<AdOverlay>(*textures_, *fonts_);
    ready_ = sdlOk && glOk && scene_->ready();
    std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    software_ = renderer.find("llvmpipe") != std::string::npos ||
                renderer.find("softpipe") != std::string::npos ||
                renderer.find("SWR") != std::string::npos;
    // Only a negative setting is resolved here; a caller's own count stays, and ensureTargets
    // later limits it to what the driver offers.
    if (config_.msaa < 0) config_.msaa = software_ ? 0 : 4;
    // Has to follow the renderer check, since software_ halves the shadow map.
    setShadowQuality(ShadowQuality::high);
}

void GameView::setShadowQuality(ShadowQuality q) {
    if (q == ShadowQuality::off) {
        scene_->shadowMapSize = 0;
        return;
    }
    const bool high = q == ShadowQuality::high;
    // High gives a 2048 map with 4 taps and any lower step 1024 with 1 tap; on software GL the
    // sizes become 1024 and 512, with the taps unchanged.
    scene_->shadowMapSize = (high ? 2048 : 1024) / (software_ ? 2 : 1);
    scene_->shadowTaps = high ? 4 : 1;
}

GameView::~GameView() {
    // GL deletes names in the current context, so without this switch the cleanup could hit
    // another view's objects.
    SDL_GL_MakeCurrent(window_.sdl(), window_.context());
    ImGui::SetCurrentContext(static_cast<ImGuiContext*>(imgui_));
    releaseTargets();
    // The users of the texture cache go before the cache, then the back ends, then the ImGui
    // context they live in. fonts_ is left to the member destructors: it holds plain pointers into
    // the atlas and frees nothing through them.
    overlay_.reset();
    ads_.reset();
    ui_.reset();
    scene_.reset();
    textures_.reset();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(static_cast<ImGuiContext*>(imgui_));
}

bool GameView::processEvent(const SDL_Event& e) {
    ImGui::SetCurrentContext(static_cast<ImGuiContext*>(imgui_));
    // Passed on even while the overlay is hidden, so ImGui's idea of the pointer and keys is up to
    // date when it opens.
    ImGui_ImplSDL2_ProcessEvent(&e);
    if (!overlay_->visible) return false;
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
            return io.WantCaptureMouse;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            // Keys are withheld from the game only while a text field is being edited, so its
            // controls still work when the pointer merely rests on the overlay.
            return io.WantTextInput;
        default:
            return false;
    }
}

void GameView::render(World& world, const FrameTimes& last) {
    // Several views may live side by side (tests): each draws with its own contexts.
    SDL_GL_MakeCurrent(window_.sdl(), window_.context());
    ImGui::SetCurrentContext(static_cast<ImGuiContext*>(imgui_));
    const int w = window_.pixelWidth(), h = window_.pixelHeight();
    ensureTargets(w, h);
    auto t0 = std::chrono::steady_clock::now();
    scene_->prepare(world, w, h);
    double prepareMs = msSince(t0);

    // Without multisampling the frame is drawn straight into the window: a copy of every pixel
    // less, which software GL pays for in full.
    glBindFramebuffer(GL_FRAMEBUFFER, samples_ ? msFbo_ : 0);
    scene_->draw();
    // Resolving multisampled pixels needs source and destination of equal size. The result goes to
    // frameFbo_ so that the UI is drawn on single-sample pixels and capture has something it can
    // read directly.
    if (samples_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frameFbo_);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, samples_ ? frameFbo_ : 0);

    auto t1 = std::chrono::steady_clock::now();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    // What GL draws into, measured here: the browser's canvas has a render scale of its own.
    ImGuiIO& io = ImGui::GetIO();
    // The check avoids dividing by zero when the window reports no size. For example, 1600 pixels
    // across a display width of 800 give a scale of 2.
    if (io.DisplaySize.x > 0 && io.DisplaySize.y > 0)
        io.DisplayFramebufferScale = ImVec2(static_cast<float>(w) / io.DisplaySize.x,
                                            static_cast<float>(h) / io.DisplaySize.y);
    ImGui::NewFrame();
    // The factor converts pixels to ImGui's units: at a pixel ratio of 2 it is 0.5. The background
    // list lies beneath ImGui's windows, so the overlay covers the UI, and ads are appended after
    // the UI and so cover it too.
    ui_->draw(world, *ImGui::GetBackgroundDrawList(), 1.f / window_.pixelRatio());
    ads_->draw(world, *ImGui::GetBackgroundDrawList(), 1.f / window_.pixelRatio());
    if (replaySpeed_ > 0) drawReplayPanel(world);
    if (overlay_->visible) {
        // uiMs_ still holds the previous frame's cost here, because this frame's is known only
        // after ImGui::Render; prepareMs and the element count belong to the current frame.
        OverlayStats stats{last, scene_->stats(), prepareMs, uiMs_, ui_->elementsDrawn()};
        overlay_->draw(world, stats);
    }
    ImGui::Render();
    uiMs_ = msSince(t1);
    glViewport(0, 0, w, h);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    if (samples_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // From here until the swap, capture can read the frame.
    drawn_ = true;
    gl::checkErrors("frame");
}

// Uses the foreground list, which places the panel above the developer overlay as well as the UI.
void GameView::drawReplayPanel(World& world) {
    const Screen& screen = world.screen();
    const ReplayPanelLayout layout =
        replayPanelLayout(static_cast<float>(screen.width()), static_cast<float>(screen.height()),
                          Canvas::scaleFactor(screen));
    hp::drawReplayPanel(*ImGui::GetForegroundDrawList(), *fonts_, layout, replaySpeed_,
                        1.f / window_.pixelRatio());
}

void GameView::ensureTargets(int width, int height) {
    // Called every frame, so it returns at once while the size is unchanged. The frameFbo_ test
    // makes the first call, or one after releaseTargets, build the targets.
    if (width == width_ && height == height_ && frameFbo_) return;
    releaseTargets();
    width_ = width;
    height_ = height;
    glGenFramebuffers(1, &frameFbo_);
    glGenRenderbuffers(1, &frameColor_);
    glGenRenderbuffers(1, &frameDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, frameColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, frameDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frameColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frameDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        log::error("render: the frame buffer is incomplete at {}x{}", width, height);

    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Wanting 4 samples where the driver allows 2 gives 2.
    samples_ = std::min(config_.msaa, static_cast<int>(maxSamples));
    // A single sample brings no smoothing and is treated as none. Afterwards a non-zero samples_
    // means msFbo_ is complete, which render relies on.
    if (samples_ > 1) {
        glGenFramebuffers(1, &msFbo_);
        glGenRenderbuffers(1, &msColor_);
        glGenRenderbuffers(1, &msDepth_);
        glBindRenderbuffer(GL_RENDERBUFFER, msColor_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, msDepth_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, width,
                                         height);
        glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            log::warn("render: no {}x multisampling here; drawing without", samples_);
            // The rejected buffers stay allocated but unused until releaseTargets deletes them.
            samples_ = 0;
        }
    } else {
        samples_ = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl::checkErrors("frame buffers");
}

// Zeroing each name makes a second call harmless and tells ensureTargets that it must build again.
void GameView::releaseTargets() {
    for (GLuint* f : {&frameFbo_, &msFbo_}) {
        if (*f) glDeleteFramebuffers(1, f);
        *f = 0;
    }
    for (GLuint* r : {&frameColor_, &frameDepth_, &msColor_, &msDepth_}) {
        if (*r) glDeleteRenderbuffers(1, r);
        *r = 0;
    }
}

// Returns empty Pixels before the first render. Without multisampling it reads the window's back
// buffer, whose contents are undefined after a swap, so call it between render and the swap.
Pixels GameView::capture() const {
    SDL_GL_MakeCurrent(window_.sdl(), window_.context());
    Pixels p;
    if (!drawn_) return p;
    p.width = width_;
    p.height = height_;
    std::vector<uint8_t> raw(static_cast<size_t>(width_) * height_ * 4);
    // The window's back buffer until it is swapped, or the resolved frame.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, samples_ ? frameFbo_ : 0);
    // The read buffer belongs to the bound framebuffer: a framebuffer object is read from its
    // colour attachment, the window from its back buffer.
    glReadBuffer(samples_ ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // GL's rows go bottom-up; pictures go top-down.
    p.rgba.resize(raw.size());
    // Rows are copied in reverse: with a height of 3, picture row 0 comes from GL row 2 and row 2
    // from GL row 0.
    const size_t row = static_cast<size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y)
        std::copy_n(&raw[static_cast<size_t>(height_ - 1 - y) * row], row, &p.rgba[y * row]);
    // Blending may leave other alpha values in the frame, which would show as see-through patches
    // in a saved picture.
    for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;  // the window is opaque
    return p;
}

// Fails with a logged error when nothing has been drawn or the file cannot be written. It goes
// through capture, so the same timing before the swap applies.
bool GameView::writeScreenshot(const std::filesystem::path& file) const {
    Pixels p = capture();
    if (p.rgba.empty()) {
        log::error("screenshot: nothing drawn yet");
        return false;
    }
    if (!stbi_write_png(file.c_str(), p.width, p.height, 4, p.rgba.data(), p.width * 4)) {
        log::error("screenshot: cannot write {}", file.string());
        return false;
    }
    log::info("screenshot: {} ({}x{})", file.string(), p.width, p.height);
    return true;
}

}  // namespace hp
