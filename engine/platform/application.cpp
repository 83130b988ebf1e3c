#include "engine/platform/application.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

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
    // The opener may take its time (a browser starting): it is reaped on a thread of its own
    // so the frame never waits for it, and no zombie stays.
    std::thread([pid, link = argv.back()] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            log::warn("openURL: the opener failed to open '{}'", link);
    }).detach();
    return true;
}

namespace {

bool allowedScheme(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string_view rest = std::string_view(url).substr(colon + 1);
    if (scheme == "mailto") return true;
    return (scheme == "http" || scheme == "https") && rest.rfind("//", 0) == 0;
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
