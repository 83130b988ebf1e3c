/*
 * Sends each line through a single spdlog logger to two sinks: stderr, which filters by its own
 * level, and a sink that passes lines on to registered hooks. The logger itself filters nothing,
 * so setLevel and level deal with the stderr sink alone. Capture sits on top of the hooks: it
 * registers one when built and removes it by id when destroyed.
 */
#include "engine/core/log.hpp"

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <memory>
#include <mutex>
#include <vector>

namespace hp::log {
namespace {

spdlog::level::level_enum toSpd(LogLevel l) {
    switch (l) {
        case LogLevel::debug:
            return spdlog::level::debug;
        case LogLevel::info:
            return spdlog::level::info;
        case LogLevel::warn:
            return spdlog::level::warn;
        case LogLevel::error:
            return spdlog::level::err;
        default:
            return spdlog::level::off;
    }
}

// Folds spdlog's extra levels into ours: trace becomes debug and critical becomes error. The
// levels toSpd produces map back unchanged, so level() returns what setLevel was given.
LogLevel fromSpd(spdlog::level::level_enum l) {
    switch (l) {
        case spdlog::level::trace:
        case spdlog::level::debug:
            return LogLevel::debug;
        case spdlog::level::info:
            return LogLevel::info;
        case spdlog::level::warn:
            return LogLevel::warn;
        case spdlog::level::err:
        case spdlog::level::critical:
            return LogLevel::error;
        default:
            return LogLevel::off;
    }
}

// Hands every line, whatever the stderr level, to the capture hooks (tests, the scenario
// runner's `expect log`). Hooks run outside the lock so one may log in turn.
class HookSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
  public:
    int add(Hook h) {
        std::lock_guard lock(mutex_);
        hooks_.emplace_back(next_, std::move(h));
        // Ids count up from 1 and are not reused after a removal, so removing an id twice does
        // nothing the second time.
        return next_++;
    }
    void remove(int id) {
        std::lock_guard lock(mutex_);
        std::erase_if(hooks_, [id](auto& h) { return h.first == id; });
    }

  protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // Iterating over a copy also lets a hook add or remove hooks without deadlocking on mutex_
        // or invalidating this loop.
        std::vector<std::pair<int, Hook>> hooks;
        {
            std::lock_guard lock(mutex_);
            hooks = hooks_;
        }
        const std::string_view line(msg.payload.data(), msg.payload.size());
        for (auto& [id, hook] : hooks) hook(fromSpd(msg.level), line);
    }
    void flush_() override {}

  private:
    // The base sink is given a null_mutex, which locks nothing, so hooks_ relies on this one.
    std::mutex mutex_;
    std::vector<std::pair<int, Hook>> hooks_;
    int next_ = 1;
};

// The process's one logger: stderr with time and level, and the hooks. SDK worker threads
// may write too.
struct Logger {
    std::shared_ptr<spdlog::sinks::stderr_sink_mt> console =
        std::make_shared<spdlog::sinks::stderr_sink_mt>();
    std::shared_ptr<HookSink> hooks = std::make_shared<HookSink>();
    // Declared after both sinks because its initialiser copies their pointers.
    spdlog::logger logger{"haulpark", {console, hooks}};
    Logger() {
        console->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
        console->set_level(spdlog::level::info);
        // spdlog loggers start at info, which would drop debug lines before they reached the
        // hooks.
        logger.set_level(spdlog::level::trace);
        logger.flush_on(spdlog::level::warn);
    }
};

Logger& logger() {
    static Logger l;
    return l;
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
    // Off is a threshold, not a severity: such a line reaches neither stderr nor the hooks.
    if (level == LogLevel::off) return;
    // The line goes in as finished text, not as a format string, so braces in it are harmless.
    logger().logger.log(toSpd(level), spdlog::string_view_t(line.data(), line.size()));
}

void setLevel(LogLevel level) {
    logger().console->set_level(toSpd(level));
}

LogLevel level() {
    return fromSpd(logger().console->level());
}

// Matches the exact lower-case names only; "warning" fails, and out is then left untouched.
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
    return logger().hooks->add(std::move(hook));
}

void removeHook(int id) {
    logger().hooks->remove(id);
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
