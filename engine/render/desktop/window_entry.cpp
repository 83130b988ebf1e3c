// The window front end's entry point by an unmangled name, for the app, which opens this
// library as a module only when a window is wanted (app/window_module.cpp).
#include "engine/render/window_app.hpp"

extern "C" int hp_window_main(hp::World* world, const hp::WindowOptions* options) {
    return hp::runWindow(*world, *options);
}
