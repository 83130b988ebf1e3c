# The browser build's libraries, under the names the desktop build finds with find_package.
# SDL2, Bullet, SQLite and Dear ImGui were compiled for the web by scripts/web_deps.sh into
# HP_WEB_DEPS; the header-only ones come from Debian's -dev packages through a folder of
# links, so the system's own C headers never reach the web compiler.
set(HP_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web/deps/prefix" CACHE PATH "web libraries")
if(NOT EXISTS ${HP_WEB_DEPS}/lib/libSDL2.a)
  message(FATAL_ERROR "no web libraries in ${HP_WEB_DEPS}: run scripts/web.sh")
endif()
set(HP_WEB_HEADERS ${CMAKE_BINARY_DIR}/system_headers)
foreach(dir fmt spdlog nlohmann glm toml++ CLI stb)
  if(NOT IS_SYMLINK ${HP_WEB_HEADERS}/${dir})
    file(MAKE_DIRECTORY ${HP_WEB_HEADERS})
    file(CREATE_LINK /usr/include/${dir} ${HP_WEB_HEADERS}/${dir} SYMBOLIC)
  endif()
endforeach()

# What the web compiler's C++ library lacks (web/include).
include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/web/include)

function(hp_web_header_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${HP_WEB_HEADERS} ${ARGN})
endfunction()
hp_web_header_library(fmt::fmt)
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY=1)
hp_web_header_library(spdlog::spdlog)
target_link_libraries(spdlog::spdlog INTERFACE fmt::fmt)
hp_web_header_library(nlohmann_json::nlohmann_json)
hp_web_header_library(glm::glm)
hp_web_header_library(CLI11::CLI11)
hp_web_header_library(PkgConfig::TOMLPP)
target_compile_definitions(PkgConfig::TOMLPP INTERFACE TOML_HEADER_ONLY=1)
hp_web_header_library(Threads::Threads)

function(hp_web_static_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${HP_WEB_DEPS}/include)
  foreach(lib ${ARGN})
    target_link_libraries(${name} INTERFACE ${HP_WEB_DEPS}/lib/lib${lib}.a)
  endforeach()
endfunction()
hp_web_static_library(SQLite::SQLite3 sqlite3)
hp_web_static_library(PkgConfig::BULLET BulletDynamics BulletCollision LinearMath)
target_include_directories(PkgConfig::BULLET SYSTEM INTERFACE ${HP_WEB_DEPS}/include/bullet)
hp_web_static_library(SDL2::SDL2 SDL2)
target_include_directories(SDL2::SDL2 SYSTEM INTERFACE ${HP_WEB_DEPS}/include/SDL2)

# The picture readers and writer Debian's libstb holds on the desktop.
file(WRITE ${CMAKE_BINARY_DIR}/stb_implementation.c.in
  "#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n"
  "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n")
configure_file(${CMAKE_BINARY_DIR}/stb_implementation.c.in ${CMAKE_BINARY_DIR}/stb_implementation.c
  COPYONLY)
add_library(hp_web_stb STATIC ${CMAKE_BINARY_DIR}/stb_implementation.c)
target_include_directories(hp_web_stb SYSTEM PUBLIC ${HP_WEB_HEADERS}/stb)
target_compile_options(hp_web_stb PRIVATE -w)
add_library(PkgConfig::STB ALIAS hp_web_stb)

# Dear ImGui with its SDL and OpenGL 3 back ends, built here from the source package's files.
set(HP_IMGUI ${HP_WEB_DEPS}/imgui)
add_library(hp_web_imgui STATIC ${HP_IMGUI}/imgui.cpp ${HP_IMGUI}/imgui_draw.cpp
  ${HP_IMGUI}/imgui_tables.cpp ${HP_IMGUI}/imgui_widgets.cpp ${HP_IMGUI}/imgui_demo.cpp
  ${HP_IMGUI}/imgui_stdlib.cpp ${HP_IMGUI}/backends/imgui_impl_sdl.cpp
  ${HP_IMGUI}/backends/imgui_impl_opengl3.cpp)
target_include_directories(hp_web_imgui SYSTEM PUBLIC ${HP_IMGUI})
# WebGL 2 is OpenGL ES 3.0 to the OpenGL 3 back end.
target_compile_definitions(hp_web_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3)
target_compile_options(hp_web_imgui PRIVATE -w)
target_link_libraries(hp_web_imgui PUBLIC SDL2::SDL2 hp_web_stb)
add_library(PkgConfig::IMGUI ALIAS hp_web_imgui)

# The layers link each other whole (their components register in static initialisers);
# emscripten's platform file does not say how, its linker (wasm-ld) takes the usual flags.
foreach(lang C CXX)
  set(CMAKE_${lang}_LINK_LIBRARY_USING_WHOLE_ARCHIVE
    "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
  set(CMAKE_${lang}_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
endforeach()
