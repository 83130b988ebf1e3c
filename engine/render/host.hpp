#pragma once
// What differs between the desktop and the browser around the window's frames; each has its
// own file (desktop/host.cpp, browser/host.cpp), picked at build time.
//
// Desktop: the frames run in a loop on this thread; without vsync the loop sleeps to a cap,
// and in the background it waits for events. Browser: the page's frame callback
// (requestAnimationFrame) runs one frame at a time and nothing may block it; the canvas
// follows the page's size at a render scale chosen for the frame budget, and what the game
// wrote to its persistent folder is copied to the browser's storage after the frame.
#include <functional>
#include <string>
#include <vector>

typedef struct SDL_Window SDL_Window;

namespace hp {

class Window;
struct FrameTimes;

namespace host {

// Calls `frame` until it returns false. In the browser it is called once per page frame and
// this never returns (the page lives on), and this call's stack does not survive it: what
// `frame` uses lives on the heap.
void runFrames(std::function<bool()> frame);
// GL attributes set before the window's context is made (3.3 core; WebGL 2).
void setContextAttributes();
// The GLSL version line every shader and the UI back end is compiled with, and the default
// precisions that follow it in a shader (GLSL ES has none for floats in fragment shaders).
const char* glslVersion();
const char* shaderPrecision();
// Loads the GL entry points for the current context; false when it is unusable.
bool loadGlFunctions();
// The size of what GL draws into, in its pixels (the browser's canvas has its own scale).
void drawableSize(SDL_Window* window, int& w, int& h);
// True when the host paces the frames itself (the browser's frame callback).
bool pacesFrames();
// A frame in the background: the desktop waits a while for events; the browser returns.
void waitInBackground();
// Before a frame: the canvas follows the page (the browser); `last` is the frame before.
void beforeFrame(Window& window, const FrameTimes& last);
// After a frame: what the game wrote reaches lasting storage (the browser).
void afterFrame();
// Opens a link the way the host does: the desktop's opener, or a new browser tab.
bool openLink(const std::vector<std::string>& argv);

}  // namespace host
}  // namespace hp
