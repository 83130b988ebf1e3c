#pragma once
// The one place that pulls in the GL headers, plus small helpers every GL user here shares.
// The browser build draws with WebGL 2 (OpenGL ES 3.0), the desktop with OpenGL 3.3 core.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <GL/glew.h>
#endif

#include <string_view>

namespace hp::gl {

// Compiles and links a vertex + fragment program. Errors are logged with `name`; returns 0 on
// failure so callers can fall back instead of drawing garbage. Sources start with
// "#version 330 core"; the browser's GLSL ES 3.00 header takes that line's place there.
GLuint buildProgram(std::string_view name, const char* vertexSource, const char* fragmentSource);

// Logs (once per distinct place) any pending GL errors; returns true when there were some.
bool checkErrors(std::string_view where);

}  // namespace hp::gl
