// The platform services a world carries: input, the application hooks and the screen.
#include "engine/core/world.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/input.hpp"

namespace hp {
namespace {

struct PlatformServices final : System {
    explicit PlatformServices(World&) {}
    void frameEnded() override { input.endFrame(); }
    Input input;
    Application application;
    Screen screen;
};

}  // namespace

Input& World::input() {
    return system<PlatformServices>().input;
}
Application& World::application() {
    return system<PlatformServices>().application;
}
Screen& World::screen() {
    return system<PlatformServices>().screen;
}

}  // namespace hp
