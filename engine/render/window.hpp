#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context. Works with SDL_VIDEODRIVER=offscreen
// (software GL through EGL) for tests, benchmarks and screenshots without a display.
#include <memory>
#include <string>

typedef struct SDL_Window SDL_Window;
typedef void* SDL_GLContext;

namespace hp {

struct WindowConfig {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool hidden = false;  // tests and benchmarks: nothing appears on screen
    bool vsync = true;
    std::string title = "haulpark";
};

class Window {
  public:
    // Null, with the reason logged, when there is no display or no usable GL 3.3 context.
    static std::unique_ptr<Window> open(const WindowConfig& config);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdl() const { return window_; }
    SDL_GLContext context() const { return context_; }
    // Size in GL pixels, and GL pixels per window coordinate (mouse events come in the latter).
    int pixelWidth() const;
    int pixelHeight() const;
    float pixelRatio() const;
    bool isOffscreen() const { return offscreen_; }

    void toggleFullscreen();
    void swap();

  private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool offscreen_ = false;
};

}  // namespace hp
