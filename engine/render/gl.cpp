/*
 * Turns pairs of GLSL sources into linked GL programs and drains GL's error flags. Each source
 * first has its desktop version line swapped for the host's header, then both stages compile and
 * link; a failure logs the driver's text, deletes what was made and yields 0. Everything here
 * needs a current GL context.
 */
#include "engine/render/gl.hpp"

#include <set>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/render/host.hpp"

namespace hp::gl {
namespace {

constexpr std::string_view kDesktopVersion = "#version 330 core\n";

// The source with the host's GLSL header in place of the desktop's version line.
std::string forHost(const char* source) {
    std::string_view text(source);
    if (!text.starts_with(kDesktopVersion)) return std::string(text);
    text.remove_prefix(kDesktopVersion.size());
    // GLSL accepts only comments and blank space before the version directive, so the host's line
    // goes first and the precisions follow it.
    return fmt::format("{}\n{}{}", host::glslVersion(), host::shaderPrecision(), text);
}

GLuint compile(std::string_view name, GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    const std::string hostSource = forHost(source);
    const char* sources[] = {hostSource.c_str()};
    glShaderSource(s, 1, sources, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> text(static_cast<size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, text.data());
        log::error("render: {} {} shader does not compile: {}", name,
                   kind == GL_VERTEX_SHADER ? "vertex" : "fragment", text.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint buildProgram(std::string_view name, const char* vertexSource, const char* fragmentSource) {
    GLuint vs = compile(name, GL_VERTEX_SHADER, vertexSource);
    GLuint fs = compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    // Tested only after both stages have been compiled, so one run logs the errors of both.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // An attached shader is only marked for deletion here; GL frees it once the program is gone.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> text(static_cast<size_t>(len > 1 ? len : 1));
        glGetProgramInfoLog(p, len, nullptr, text.data());
        log::error("render: {} program does not link: {}", name, text.data());
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

bool checkErrors(std::string_view where) {
    static std::set<std::string, std::less<>> reported;
    bool any = false;
    // glGetError hands back one flag per call, so looping to GL_NO_ERROR keeps old errors from
    // being blamed on the next place checked.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        any = true;
        if (reported.emplace(where).second)
            log::error("render: GL error 0x{:x} in {}", static_cast<unsigned>(e), where);
    }
    return any;
}

}  // namespace hp::gl
