/*
 * Opens an SDL window with its GL context and serves the sizes, fullscreen switch and buffer swap
 * that go with it. Window::open builds the object step by step and returns null at the first step
 * that fails, leaving the destructor to undo whatever was reached. Pixel sizes are asked from the
 * host on each call instead of being stored, so they follow a resize.
 */
#include "engine/render/window.hpp"

#include <SDL.h>

#include <cstring>

#include "engine/core/log.hpp"
#include "engine/render/gl.hpp"
#include "engine/render/host.hpp"

namespace hp {

std::unique_ptr<Window> Window::open(const WindowConfig& config) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // No Window exists yet at this point, so no destructor runs to quit a subsystem that never
        // started.
        log::error("window: no video device ({})", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window);
    const char* driver = SDL_GetCurrentVideoDriver();
    w->offscreen_ = driver && std::strcmp(driver, "offscreen") == 0;
    // SDL applies these attributes to windows and contexts created afterwards, so they must be set
    // before SDL_CreateWindow.
    host::setContextAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, config.width, config.height, flags);
    if (!w->window_) {
        log::error("window: cannot open a {}x{} window ({})", config.width, config.height,
                   SDL_GetError());
        return nullptr;  // the destructor quits the video subsystem
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        log::error("window: no OpenGL 3.3 core or WebGL 2 context ({})", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    if (!host::loadGlFunctions()) return nullptr;
    // A refused vsync is logged and the window still opens; offscreen it is not even asked for.
    if (config.vsync && !w->offscreen_ && SDL_GL_SetSwapInterval(1) != 0)
        log::info("window: no vsync ({})", SDL_GetError());
    if (!config.vsync || w->offscreen_) SDL_GL_SetSwapInterval(0);
    log::info("window: {}x{} on {} ({}, {})", w->pixelWidth(), w->pixelHeight(),
              driver ? driver : "?", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return w;
}

Window::~Window() {
    // Undone in reverse order of creation: the context belongs to the window, and both need the
    // video subsystem.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int Window::pixelWidth() const {
    int w = 0, h = 0;
    host::drawableSize(window_, w, h);
    // At least 1, so a size of zero cannot reach a caller's division.
    return w > 0 ? w : 1;
}

int Window::pixelHeight() const {
    int w = 0, h = 0;
    host::drawableSize(window_, w, h);
    return h > 0 ? h : 1;
}

float Window::pixelRatio() const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    // A 1280 wide window with 2560 drawable pixels gives 2.
    return ww > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(ww) : 1.f;
}

void Window::toggleFullscreen() {
    // The mask contains the plain SDL_WINDOW_FULLSCREEN bit too, so either fullscreen mode counts
    // as full.
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        log::warn("window: cannot switch fullscreen ({})", SDL_GetError());
}

void Window::swap() {
    SDL_GL_SwapWindow(window_);
}

}  // namespace hp
