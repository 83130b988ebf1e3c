#include "engine/render/host.hpp"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "engine/core/log.hpp"
#include "engine/render/game_view.hpp"
#include "engine/render/window.hpp"

namespace hp::host {
namespace {

constexpr const char* kCanvas = "#canvas";
// A phone's full resolution is more than a software rasteriser (or a cheap phone) draws at
// 30 fps: the canvas is drawn at most this many pixels and scaled up by the browser.
constexpr double kPixelBudget = 1.2e6;
constexpr double kLowestScale = 0.6;  // of a CSS pixel
constexpr double kSlowFrameMs = 30, kFastFrameMs = 20;

// The page's canvas: its render scale follows the time between the page's frames.
struct Canvas {
    double scale = 0;  // canvas pixels per CSS pixel; 0 until the first frame
    std::array<double, 30> intervals{};
    size_t counted = 0;
    int fastRuns = 0;
    double lastFrameAt = 0;
};
Canvas canvas;  // the page has one canvas

double medianInterval() {
    std::array<double, 30> sorted = canvas.intervals;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
}

// Every 30 frames: slower than 30 fps draws fewer pixels, well under it (a few times in a
// row) draws more again, up to the device's own.
void adaptScale(double best) {
    double now = emscripten_get_now();
    if (canvas.lastFrameAt > 0)
        canvas.intervals[canvas.counted++ % canvas.intervals.size()] = now - canvas.lastFrameAt;
    canvas.lastFrameAt = now;
    if (canvas.counted < canvas.intervals.size() || canvas.counted % canvas.intervals.size())
        return;
    double median = medianInterval();
    if (median > kSlowFrameMs && canvas.scale > kLowestScale) {
        canvas.scale = std::max(kLowestScale, canvas.scale * 0.8);
        canvas.fastRuns = 0;
        log::info("page: frames take {:.0f} ms; drawing at {:.2f} pixels per CSS pixel", median,
                  canvas.scale);
    } else if (median < kFastFrameMs && canvas.scale < best && ++canvas.fastRuns >= 4) {
        canvas.scale = std::min(best, canvas.scale * 1.1);
        canvas.fastRuns = 0;
    }
}

EM_JS(void, openTab, (const char* url), { window.open(UTF8ToString(url), '_blank', 'noopener'); });

}  // namespace

void runFrames(std::function<bool()> frame) {
    // Lives as long as the page; the browser calls it once per displayed frame.
    auto* f = new std::function<bool()>(std::move(frame));
    emscripten_set_main_loop_arg(
        [](void* arg) {
            if (!(*static_cast<std::function<bool()>*>(arg))()) emscripten_cancel_main_loop();
        },
        f, 0, 1);
}

void setContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
}

const char* glslVersion() {
    return "#version 300 es";
}

const char* shaderPrecision() {
    return "precision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
}

bool loadGlFunctions() {
    return true;  // WebGL 2 is all there once the context is
}

void drawableSize(SDL_Window*, int& w, int& h) {
    emscripten_get_canvas_element_size(kCanvas, &w, &h);
}

bool pacesFrames() {
    return true;
}

void waitInBackground() {}

void beforeFrame(Window&, const FrameTimes&) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    if (cssW < 1 || cssH < 1) return;
    const double dpr = emscripten_get_device_pixel_ratio();
    const double best =
        std::max(kLowestScale, std::min(dpr, std::sqrt(kPixelBudget / (cssW * cssH))));
    if (canvas.scale == 0) canvas.scale = best;
    canvas.scale = std::min(canvas.scale, best);  // the page turned or grew
    adaptScale(best);
    const int w = std::max(1, static_cast<int>(std::lround(cssW * canvas.scale)));
    const int h = std::max(1, static_cast<int>(std::lround(cssH * canvas.scale)));
    int nowW = 0, nowH = 0;
    emscripten_get_canvas_element_size(kCanvas, &nowW, &nowH);
    if (nowW != w || nowH != h) emscripten_set_canvas_element_size(kCanvas, w, h);
}

void afterFrame() {
    // The page's script copies the persistent folder to IndexedDB when a file in it changed.
    EM_ASM({
        if (Module.hpStorageChanged) Module.hpStorageChanged();
    });
}

bool openLink(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    openTab(argv.back().c_str());
    return true;
}

}  // namespace hp::host
