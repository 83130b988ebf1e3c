#pragma once
// Engine log (spdlog): one line per event, to stderr with time and level, and to any capture
// hooks (scenario runner, tests), which see every line whatever the stderr level.
#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace hp {

enum class LogLevel { debug = 0, info = 1, warn = 2, error = 3, off = 4 };

namespace log {

using Hook = std::function<void(LogLevel, std::string_view)>;

void write(LogLevel level, std::string_view line);
// Lines below this level are dropped from stderr; hooks still see every line.
void setLevel(LogLevel level);
LogLevel level();
bool parseLevel(std::string_view text, LogLevel& out);
// Returns an id for removeHook.
int addHook(Hook hook);
void removeHook(int id);

template <class... A>
void debug(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::debug, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void info(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::info, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void warn(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::warn, fmt::format(f, std::forward<A>(a)...));
}
template <class... A>
void error(fmt::format_string<A...> f, A&&... a) {
    write(LogLevel::error, fmt::format(f, std::forward<A>(a)...));
}

// Collects every line written while it lives.
class Capture {
  public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view text) const;
    void clear() { lines_.clear(); }

  private:
    int id_;
    std::vector<std::string> lines_;
};

}  // namespace log
}  // namespace hp
