#include "app/window_module.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "engine/core/log.hpp"

namespace hp {
namespace {

using WindowMain = int (*)(World*, const WindowOptions*);

// Beside the running executable, so a build tree runs as it is.
std::filesystem::path modulePath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path(HP_WINDOW_MODULE) : exe.parent_path() / HP_WINDOW_MODULE;
}

}  // namespace

int runWindowModule(World& world, const WindowOptions& options) {
    const std::filesystem::path path = modulePath();
    // Never closed: the window libraries may leave handlers behind that outlive the window.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        log::error("window: cannot open the window module: {}", why ? why : path.string());
        return 3;
    }
    auto run = reinterpret_cast<WindowMain>(dlsym(module, "hp_window_main"));
    if (!run) {
        log::error("window: {} has no entry point hp_window_main", path.string());
        return 3;
    }
    return run(&world, &options);
}

}  // namespace hp
