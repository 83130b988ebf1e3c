#include "engine/core/log.hpp"

#include <cstdio>
#include <mutex>
#include <vector>

namespace hp::log {
namespace {

struct Sink {
    std::mutex mutex;
    LogLevel level = LogLevel::info;
    std::vector<std::pair<int, Hook>> hooks;
    int nextId = 1;
};

// The process's one log sink; SDK worker threads may write too.
Sink& sink() {
    static Sink s;
    return s;
}

const char* levelName(LogLevel l) {
    switch (l) {
        case LogLevel::debug:
            return "debug";
        case LogLevel::info:
            return "info";
        case LogLevel::warn:
            return "warn";
        case LogLevel::error:
            return "error";
        default:
            return "off";
    }
}

}  // namespace

void write(LogLevel level, std::string_view line) {
    Sink& s = sink();
    std::vector<std::pair<int, Hook>> hooks;
    {
        std::lock_guard lock(s.mutex);
        if (level >= s.level && s.level != LogLevel::off) {
            fmt::print(stderr, "[{}] {}\n", levelName(level), line);
        }
        hooks = s.hooks;
    }
    for (auto& [id, hook] : hooks) hook(level, line);
}

void setLevel(LogLevel level) {
    std::lock_guard lock(sink().mutex);
    sink().level = level;
}

LogLevel level() {
    std::lock_guard lock(sink().mutex);
    return sink().level;
}

bool parseLevel(std::string_view text, LogLevel& out) {
    for (LogLevel l :
         {LogLevel::debug, LogLevel::info, LogLevel::warn, LogLevel::error, LogLevel::off}) {
        if (text == levelName(l)) {
            out = l;
            return true;
        }
    }
    return false;
}

int addHook(Hook hook) {
    std::lock_guard lock(sink().mutex);
    int id = sink().nextId++;
    sink().hooks.emplace_back(id, std::move(hook));
    return id;
}

void removeHook(int id) {
    std::lock_guard lock(sink().mutex);
    std::erase_if(sink().hooks, [id](auto& h) { return h.first == id; });
}

Capture::Capture() {
    id_ = addHook([this](LogLevel, std::string_view line) { lines_.emplace_back(line); });
}

Capture::~Capture() {
    removeHook(id_);
}

bool Capture::contains(std::string_view text) const {
    for (auto& l : lines_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace hp::log
