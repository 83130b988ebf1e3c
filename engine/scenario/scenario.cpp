/*
 * Turns script text into commands and runs them against a world, counting what passed and failed.
 * runText() works in two passes: it splits and matches each line first, and runs them only if none
 * was malformed, so a typo on the last line keeps the first from touching the world. A command
 * reports failure by returning false with an error text, which fail() prints with the label and
 * line number. Only expect lines add to the passed count, while a failure of whichever command
 * adds to the failed one.
 */
#include "engine/scenario/scenario.hpp"

#include "engine/platform/application.hpp"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>

#include "engine/core/file_read.hpp"
#include "engine/core/world.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/store/store.hpp"
#include "engine/ui/ui_focus.hpp"

namespace hp {
namespace {

// Empty text is not digits, so a lone `#` still starts a comment.
bool isDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(c); });
}

}  // namespace

// An unclosed quote sets the error and drops the words already found. On success the error is left
// as it was, so callers pass it in empty.
std::vector<std::string> splitScenarioLine(const std::string& line, std::string& error) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        if (line[i] == '"') {
            // A closing quote ends the word even with no space after it: `"a"b` gives the words a
            // and b. Quoted words skip the comment test below, so `"#x"` stays a word.
            std::string w;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // A backslash makes the next character literal, so `\"` puts a quote in the word.
                // A backslash that ends the line has nothing to escape and is kept, and the quote
                // is then reported as unclosed.
                if (line[i] == '\\' && i + 1 < line.size()) {
                    w += line[i + 1] == 'n' ? '\n' : line[i + 1];  // \n: a line break
                    i += 2;
                    continue;
                }
                if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                w += line[i++];
            }
            if (!closed) {
                error = "unclosed quote";
                return {};
            }
            words.push_back(std::move(w));
            continue;
        }
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        std::string w = line.substr(start, i - start);
        // "#3" after a command word is a build index; any other leading # starts a comment.
        if (w[0] == '#' && (words.empty() || !isDigits(std::string_view(w).substr(1)))) break;
        words.push_back(std::move(w));
    }
    return words;
}

// False with an empty error means the comparison was made and did not hold; false with a text
// means the values could not be compared that way. check() in the command handlers words its
// message by that difference.
bool compareValues(const Value& actual, const std::string& op, const Value& expected,
                   std::string& error) {
    double a, e;
    // Numbers are tried first, so an integer and a float compare by value. `==` is exact here.
    if (actual.toNumber(a) && expected.toNumber(e)) {
        if (op == "==") return a == e;
        if (op == "!=") return a != e;
        if (op == "<") return a < e;
        if (op == "<=") return a <= e;
        if (op == ">") return a > e;
        if (op == ">=") return a >= e;
        if (op == "~=") return std::abs(a - e) <= 1e-3;
    }
    if (op == "~=") {
        auto* va = actual.as<Vec3>();
        auto* ve = expected.as<Vec3>();
        // Each component must be within the tolerance: (1, 2, 3) matches (1, 2.0005, 3) but not
        // (1, 2.002, 3).
        if (va && ve) return glm::all(glm::lessThanEqual(glm::abs(*va - *ve), Vec3(1e-3f)));
        error = "~= compares numbers or vectors";
        return false;
    }
    if (op == "==") return actual == expected;
    if (op == "!=") return !(actual == expected);
    if (auto* sa = actual.as<std::string>()) {
        auto* se = expected.as<std::string>();
        if (se) {
            if (op == "<") return *sa < *se;
            if (op == "<=") return *sa <= *se;
            if (op == ">") return *sa > *se;
            if (op == ">=") return *sa >= *se;
        }
    }
    error = fmt::format("cannot order values with {}", op);
    return false;
}

ScenarioRunner::ScenarioRunner(World& world, std::ostream& out)
    : world_(world), out_(out), capture_(std::make_unique<log::Capture>()) {
    // Scripts drive the menus with keys as a player would: `input key down press`.
    UiFocus::of(world_);
    // A script's outcome must not hang on the machine's network: offline unless it says
    // `net reachable true`.
    world_.application().setReachabilityOverride(Reachability::notReachable);
}

ScenarioRunner::~ScenarioRunner() = default;

std::string scriptFileProblem(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return "no such script";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return "cannot read the script";
    // A script of exactly 4 MiB is still accepted.
    if (size > kMaxScriptBytes)
        return fmt::format("script larger than {} MiB", kMaxScriptBytes >> 20);
    return {};
}

ScenarioResult ScenarioRunner::runFile(const std::string& path) {
    std::string problem = scriptFileProblem(path);
    // Read without blocking: the file may have been swapped for a FIFO since it was looked at.
    FileRead read;
    if (problem.empty()) read = readRegularFile(path, kMaxScriptBytes);
    if (problem.empty() && !read.ok()) problem = "cannot read the script: " + read.error;
    if (!problem.empty()) {
        out_ << path << ": " << problem << "\n";
        // Counts as one failure, so a refused file makes neither ok() nor testedNothing() true.
        result_.failed = 1;
        out_ << "0 passed, 1 failed\n";
        return result_;
    }
    return runText(read.bytes, path);
}

ScenarioResult ScenarioRunner::runText(const std::string& text, const std::string& label) {
    label_ = label;
    result_ = {};
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    bool syntaxOk = true;
    while (std::getline(in, raw)) {
        ++number;
        std::string error;
        Line l{number, splitScenarioLine(raw, error)};
        if (!error.empty()) {
            fail(l, error);
            syntaxOk = false;
            // Goes on with the next line so that one run lists all the malformed lines.
            continue;
        }
        // Blank and comment-only lines must leave here, as matchScenarioCommand() reads the first
        // word unchecked.
        if (l.words.empty()) continue;
        std::string shape;
        l.command = matchScenarioCommand(l.words, shape);
        if (!l.command) {
            fail(l, shape);
            syntaxOk = false;
            continue;
        }
        lines.push_back(std::move(l));
    }
    if (syntaxOk) {
        for (const Line& l : lines) {
            std::string error;
            const bool isExpect = l.words[0] == "expect";
            const bool ok = l.command->run(*this, l.words, error);
            // A failure does not stop the script; the lines after it still run.
            if (!ok)
                fail(l, error);
            else if (isExpect)
                pass();
        }
    }
    if (result_.testedNothing()) out_ << label_ << ": nothing was tested (no expect lines)\n";
    out_ << fmt::format("{} passed, {} failed\n", result_.passed, result_.failed);
    return result_;
}

void ScenarioRunner::fail(const Line& line, const std::string& message) {
    ++result_.failed;
    out_ << fmt::format("{}:{}: {}\n", label_, line.number, message);
}

void ScenarioRunner::advanceFrames(long long frames) {
    // At 60 fps each step is 1/60 s. The fps command keeps fps_ from 1 to 1000, so this never
    // divides by zero.
    float dt = 1.f / static_cast<float>(fps_);
    for (long long i = 0; i < frames; ++i) world_.frame(dt);
}

}  // namespace hp
