#pragma once
// Reading the words of a scenario line as numbers and flags (shared by the runner's files).
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace hp::scenario {

inline bool toInt(std::string_view s, long long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

inline bool toInt32(const std::string& s, int32_t& out, std::string& error) {
    long long v;
    if (!toInt(s, v) || v < INT32_MIN || v > INT32_MAX) {
        error = fmt::format("'{}' is not a 32-bit integer", s);
        return false;
    }
    out = static_cast<int32_t>(v);
    return true;
}

inline bool toDouble(const std::string& s, double& out) {
    char* end = nullptr;
    // `out` is overwritten even when the word is then refused.
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size() && std::isfinite(out);
}

inline bool toBool(const std::string& s, bool& out, std::string& error) {
    if (s == "true") {
        out = true;
    } else if (s == "false") {
        out = false;
    } else {
        error = fmt::format("expected true or false, got '{}'", s);
        return false;
    }
    return true;
}

}  // namespace hp::scenario
