#include "engine/render/host.hpp"

#include <SDL.h>

#include "engine/core/log.hpp"
#include "engine/platform/application.hpp"
#include "engine/render/gl.hpp"

namespace hp::host {

void runFrames(std::function<bool()> frame) {
    while (frame()) {
    }
}

void setContextAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

const char* glslVersion() {
    return "#version 330 core";
}

const char* shaderPrecision() {
    return "";
}

bool loadGlFunctions() {
    glewExperimental = GL_TRUE;
    GLenum r = glewInit();
    // An EGL context (offscreen, Wayland) has no GLX display: GLEW says so after it has already
    // loaded the core entry points, which is all we use.
    if (r != GLEW_OK && r != GLEW_ERROR_NO_GLX_DISPLAY) {
        log::error("render: GLEW cannot load OpenGL: {}",
                   reinterpret_cast<const char*>(glewGetErrorString(r)));
        return false;
    }
    if (!glGenVertexArrays || !glDrawElementsInstanced || !glVertexAttribDivisor) {
        log::error("render: the OpenGL context lacks 3.3 core functions");
        return false;
    }
    glGetError();  // glewInit may leave GL_INVALID_ENUM behind on core profiles
    return true;
}

void drawableSize(SDL_Window* window, int& w, int& h) {
    SDL_GL_GetDrawableSize(window, &w, &h);
}

bool pacesFrames() {
    return false;
}

void waitInBackground() {
    SDL_WaitEventTimeout(nullptr, 100);
}

void beforeFrame(Window&, const FrameTimes&) {}

void afterFrame() {}

bool openLink(const std::vector<std::string>& argv) {
    return Application::desktopOpener(argv);
}

}  // namespace hp::host
