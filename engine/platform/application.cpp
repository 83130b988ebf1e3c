#include "engine/platform/application.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>

#include "engine/core/log.hpp"

extern char** environ;

namespace hp {

bool Application::desktopOpener(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) return false;
    // xdg-open returns quickly after handing over; reap it so no zombie stays.
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

bool allowedScheme(const std::string& url) {
    for (const char* s : {"http://", "https://", "mailto:"})
        if (url.rfind(s, 0) == 0) return true;
    return false;
}

}  // namespace

bool Application::openURL(const std::string& url) {
    if (!allowedScheme(url)) {
        log::warn("openURL refused '{}': only http, https and mailto links are opened", url);
        return false;
    }
    opened_.push_back(url);
    std::vector<std::string> argv{"xdg-open", url};
    if (!opener_) {
        log::info("openURL {}", url);
        return true;
    }
    bool ok = opener_(argv);
    if (!ok) log::warn("openURL could not open '{}'", url);
    return ok;
}

void Application::vibrate(float strength, int milliseconds) {
    if (!vibration_) return;
    if (vibrator_)
        vibrator_(strength, milliseconds);
    else
        log::debug("vibrate {} for {} ms", strength, milliseconds);
}

Reachability Application::internetReachability() const {
    if (override_) return *override_;
    // A default route means some network is there; whether it reaches the internet is the
    // caller's business (the game only asks "is there a network").
    std::ifstream routes("/proc/net/route");
    std::string iface, dest;
    std::string line;
    std::getline(routes, line);  // header
    while (routes >> iface >> dest) {
        if (dest == "00000000") return Reachability::viaLocalArea;
        std::getline(routes, line);
    }
    return Reachability::notReachable;
}

}  // namespace hp
