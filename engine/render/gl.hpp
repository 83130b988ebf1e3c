#pragma once
// The one place that pulls in the GL headers, plus small helpers every GL user here shares.
#include <GL/glew.h>

#include <string_view>

namespace hp::gl {

// Compiles and links a vertex + fragment program. Errors are logged with `name`; returns 0 on
// failure so callers can fall back instead of drawing garbage.
GLuint buildProgram(std::string_view name, const char* vertexSource, const char* fragmentSource);

// Logs (once per distinct place) any pending GL errors; returns true when there were some.
bool checkErrors(std::string_view where);

// Loads GL entry points for the current context. False when the context is unusable.
bool loadFunctions();

}  // namespace hp::gl
