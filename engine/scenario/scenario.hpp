#pragma once
// Scenario scripts (*.hps): drive a headless world line by line and check what happens.
// The command set is one table (scenario_commands.cpp; `haulpark run --commands` prints it);
// each failed expectation is printed with its line number and the run ends with
// "N passed, M failed".
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/reflect/value.hpp"

namespace hp {

class World;
class GameObject;
class Component;
struct FieldInfo;

struct ScenarioResult {
    int passed = 0;
    int failed = 0;
    bool ok() const { return failed == 0; }
    // A script without a single expectation proves nothing, even though nothing failed.
    bool testedNothing() const { return passed == 0 && failed == 0; }
};

// Scripts are small text files; anything else (a folder, a device, a huge file) is refused.
inline constexpr uintmax_t kMaxScriptBytes = 4u << 20;
// Why `path` cannot be run as a script, or empty when it can.
std::string scriptFileProblem(const std::string& path);

class ScenarioRunner;

// One command or expectation of a script: its shape, what runs it and how it is written.
struct ScenarioCommand {
    const char* command;
    const char* sub;       // second word, or null
    int minArgs, maxArgs;  // words after command (and sub)
    const char* usage;
    const char* note;  // what the usage does not say, or empty
    bool (*run)(ScenarioRunner& runner, const std::vector<std::string>& words, std::string& error);
};

// The row a line's words fit, or null with what is wrong with them.
const ScenarioCommand* matchScenarioCommand(const std::vector<std::string>& words,
                                            std::string& error);
// Every command's usage and note, a line each: what `haulpark run --commands` prints.
std::string scenarioCommandList();

class ScenarioRunner {
  public:
    ScenarioRunner(World& world, std::ostream& out);
    ~ScenarioRunner();

    ScenarioResult runFile(const std::string& path);
    // `label` names the script in messages.
    ScenarioResult runText(const std::string& text, const std::string& label);

    // What an OBJ reference in a script names; null with an error text when nothing matches.
    GameObject* resolveObject(const std::string& ref, std::string& error);

  private:
    friend struct ScenarioCommands;
    struct Line {
        int number = 0;
        std::vector<std::string> words;
        const ScenarioCommand* command = nullptr;
    };
    struct FieldTarget {
        Component* component = nullptr;
        const FieldInfo* field = nullptr;
        int index = -1;  // element of a list field, or -1
    };

    void pass() { ++result_.passed; }
    void fail(const Line& line, const std::string& message);
    void advanceFrames(long long frames);

    Component* findComponentOfType(const std::string& type, bool preferInstance);
    Component* componentOn(GameObject& o, const std::string& type);
    bool resolveField(const std::string& ref, FieldTarget& out, std::string& error);
    Value readField(const FieldTarget& t, std::string& error);
    bool parseValue(const std::string& text, const TypeDesc& type, Value& out, std::string& error);
    bool parseRef(const std::string& text, const TypeDesc& type, Value& out, std::string& error);
    void dump(GameObject& o, int depth);

    World& world_;
    std::ostream& out_;
    std::string label_;
    ScenarioResult result_;
    int fps_ = 60;
    std::unique_ptr<log::Capture> capture_;
};

// Splits a script line into words: whitespace-separated, "..." quotes a text with spaces,
// `#` at the start of a word begins a comment (but "#3" after load is an index).
std::vector<std::string> splitScenarioLine(const std::string& line, std::string& error);

// Compares a field value with an expected one: ==, !=, <, <=, >, >=, ~= (floats within 1e-3).
bool compareValues(const Value& actual, const std::string& op, const Value& expected,
                   std::string& error);

}  // namespace hp
