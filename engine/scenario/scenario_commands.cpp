// The commands and expectations of scenario scripts: one table of their shapes, handlers and
// usage lines.
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <ostream>

#include "engine/core/world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/application.hpp"
#include "engine/platform/input.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scenario/scenario_bridge.hpp"
#include "engine/scenario/scenario_words.hpp"
#include "engine/store/store.hpp"

namespace hp {
namespace {

using scenario::toBool;
using scenario::toDouble;
using scenario::toInt;
using scenario::toInt32;
using Words = std::vector<std::string>;

constexpr const char* kComparisons[] = {"==", "!=", "<", "<=", ">", ">=", "~="};
// The matcher asks this about the word before the last, so a mistyped operator is caught before
// the script starts.
bool isComparison(std::string_view s) {
    for (auto* c : kComparisons)
        if (s == c) return true;
    return false;
}

// Compares and explains: "expected X OP Y".
bool check(const Value& actual, const std::string& op, const Value& expected, std::string& error,
           const std::string& what) {
    // Kept apart from the caller's error so that an impossible comparison can be told from one
    // that was made and failed.
    std::string cmpError;
    if (compareValues(actual, op, expected, cmpError)) return true;
    error = cmpError.empty() ? fmt::format("{}: expected {} {}, got {}", what, op,
                                           expected.toString(), actual.toString())
                             : fmt::format("{}: {}", what, cmpError);
    return false;
}

}  // namespace

// The handlers, with the runner's insides; each gets the whole line, command word first.
struct ScenarioCommands {
    // Handlers index the words without checking how many there are: matchScenarioCommand() has
    // already held the line to its row's counts. `store set coins 5` arrives as four words, with
    // the key at 2 and the value at 3.
    static bool storeClear(ScenarioRunner& r, const Words&, std::string&) {
        r.world_.store().clear();
        return true;
    }
    static bool storeSet(ScenarioRunner& r, const Words& w, std::string& error) {
        int32_t v;
        if (!toInt32(w[3], v, error)) return false;
        r.world_.store().setInt(w[2], v);
        return true;
    }
    static bool storeSetText(ScenarioRunner& r, const Words& w, std::string&) {
        r.world_.store().setString(w[2], w[3]);
        return true;
    }
    static bool seed(ScenarioRunner& r, const Words& w, std::string& error) {
        long long s;
        if (!toInt(w[1], s)) {
            error = fmt::format("'{}' is not a seed", w[1]);
            return false;
        }
        // The conversion to unsigned wraps modulo 2^64, so a seed of -1 would become
        // 18446744073709551615.
        r.world_.random().seed(static_cast<uint64_t>(s));
        return true;
    }
    static bool fps(ScenarioRunner& r, const Words& w, std::string& error) {
        long long f;
        // The lower bound matters to advanceFrames(), which divides by this number. f is read only
        // once toInt() has filled it.
        if (!toInt(w[1], f) || f < 1 || f > 1000) {
            error = fmt::format("fps must be 1 to 1000, got '{}'", w[1]);
            return false;
        }
        // Applies to frames stepped from here on. After `fps 30`, `frames 60` covers two seconds
        // of game time and `seconds 2` steps 60 frames.
        r.fps_ = static_cast<int>(f);
        return true;
    }
    // Replaces the offline override that the runner's constructor set; the script's later lines
    // see the new state until another `net` line changes it.
    static bool net(ScenarioRunner& r, const Words& w, std::string& error) {
        bool b;
        if (!toBool(w[2], b, error)) return false;
        r.world_.application().setReachabilityOverride(b ? Reachability::viaLocalArea
                                                         : Reachability::notReachable);
        return true;
    }
    static bool load(ScenarioRunner& r, const Words& w, std::string& error) {
        // Lines the load itself logs (creation steps) count as "since the last load".
        r.capture_->clear();
        if (!scenario::loadScene(r.world_, w[1], error)) return false;
        // This frame counts towards the scene's age: `load` followed by `frames 59` has stepped
        // the world 60 times.
        r.advanceFrames(1);
        return true;
    }
    // Serves both `frames` and `seconds`, told apart by the first word.
    static bool frames(ScenarioRunner& r, const Words& w, std::string& error) {
        double n;
        // The bound is checked before the multiplication: even 1e7 seconds at 1000 fps is 1e10
        // frames, which a long long holds.
        if (!toDouble(w[1], n) || n < 0 || n > 1e7) {
            error = fmt::format("'{}' is not a count of {}", w[1], w[0]);
            return false;
        }
        // Frames are cut to a whole number and seconds are rounded to the nearest frame. `frames
        // 2.9` steps 2; at 60 fps `seconds 0.01` is 0.6 of a frame and steps 1, while `seconds
        // 0.005` is 0.3 and steps none.
        r.advanceFrames(w[0] == "frames" ? static_cast<long long>(n)
                                         : static_cast<long long>(std::llround(n * r.fps_)));
        return true;
    }
    static bool timescale(ScenarioRunner& r, const Words& w, std::string& error) {
        double s;
        if (!toDouble(w[1], s) || s < 0 || s > 100) {
            error = fmt::format("time scale must be 0 to 100, got '{}'", w[1]);
            return false;
        }
        // Writes the time scale setting, whereas `expect timescale` reads scale(), the rate the
        // clock really runs at. The two can differ while something holds the clock.
        r.world_.time().timeScale = static_cast<float>(s);
        return true;
    }
    static bool inputAxis(ScenarioRunner& r, const Words& w, std::string& error) {
        double v;
        if (!toDouble(w[3], v)) {
            error = fmt::format("'{}' is not an axis value", w[3]);
            return false;
        }
        // No range is checked here: the number goes to the input as written, narrowed to a float.
        r.world_.input().setAxis(w[2], static_cast<float>(v));
        return true;
    }
    // input button NAME down|up, input key NAME press|down|up
    static bool inputPress(ScenarioRunner& r, const Words& w, std::string& error) {
        Input& in = r.world_.input();
        const std::string& state = w[3];
        // Only keys have `press`. A button given it falls through to the check below, whose
        // message leaves that choice out.
        if (w[1] == "key" && state == "press") {
            in.pressKey(w[2]);
            return true;
        }
        if (state != "down" && state != "up") {
            error = fmt::format("expected down or up{}, got '{}'", w[1] == "key" ? " or press" : "",
                                state);
            return false;
        }
        // The matcher lets only `button` and `key` rows reach this handler, so the other branch is
        // a key.
        if (w[1] == "button")
            in.setButton(w[2], state == "down");
        else
            in.setKey(w[2], state == "down");
        return true;
    }
    static bool click(ScenarioRunner& r, const Words& w, std::string& error) {
        GameObject* o = r.resolveObject(w[1], error);
        // When the object is not found, resolveObject() has filled the error and the click is not
        // tried.
        return o && scenario::click(r.world_, *o, error);
    }
    static bool activate(ScenarioRunner& r, const Words& w, std::string& error) {
        GameObject* o = r.resolveObject(w[1], error);
        bool b;
        // The order of the tests matters: b has no value until toBool() succeeds, and a missing
        // object keeps its own error instead of one about the boolean.
        if (!o || !toBool(w[2], b, error)) return false;
        o->setActive(b);
        return true;
    }
    static bool place(ScenarioRunner& r, const Words& w, std::string& error) {
        GameObject* o = r.resolveObject(w[1], error);
        if (!o) return false;
        Vec3 to;
        // The two `place` rows take two or four arguments, so the line has three words or five.
        // Three means a target object; five means coordinates in words 2 to 4.
        if (w.size() == 3) {
            GameObject* at = r.resolveObject(w[2], error);
            if (!at) return false;
            to = at->transform().position();
        } else {
            for (int a = 0; a < 3; ++a) {
                double v;
                // All three numbers are read before the object moves, so a bad Z leaves it where
                // it was.
                if (!toDouble(w[2 + size_t(a)], v)) {
                    error = fmt::format("'{}' is not a number", w[2 + size_t(a)]);
                    return false;
                }
                to[a] = float(v);
            }
        }
        o->transform().setPosition(to);
        // Without this a body that was falling or spinning would carry that motion on from its new
        // place. Objects without a Rigidbody of their own are just moved.
        if (auto* rb = o->getComponent<Rigidbody>()) {
            rb->setVelocity(Vec3(0));
            rb->setAngularVelocity(Vec3(0));
        }
        return true;
    }
    static bool call(ScenarioRunner& r, const Words& w, std::string& error) {
        // Splits at the last dot, so a type name may hold dots itself: `A.B.Open` is the operation
        // Open of type A.B. The matcher counts words only, which leaves a missing dot to be caught
        // here.
        auto dot = w[1].rfind('.');
        if (dot == std::string::npos) {
            error = "usage: call Type.Op [ARG]";
            return false;
        }
        std::string type = w[1].substr(0, dot), opName = w[1].substr(dot + 1);
        Component* c = r.findComponentOfType(type, true);
        if (!c) {
            error = fmt::format("no component of type {} in the loaded scenes", type);
            return false;
        }
        const OpInfo* op = c->classInfo() ? c->classInfo()->op(opName) : nullptr;
        if (!op) {
            error = fmt::format("{} has no operation {}", type, opName);
            return false;
        }
        Value arg;
        // The row allows the argument to be left out because that depends on the operation, which
        // is known only now. One that declares an argument type makes it required, and the text is
        // parsed as that type.
        if (op->arg.kind != ValueKind::none) {
            if (w.size() < 3) {
                error = fmt::format("{}.{} takes a {} argument", type, opName, op->arg.describe());
                return false;
            }
            if (!r.parseValue(w[2], op->arg, arg, error)) return false;
        }
        return r.world_.guard(c, "call " + opName, [&] { op->call(*c, arg); });
    }
    static bool set(ScenarioRunner& r, const Words& w, std::string& error) {
        ScenarioRunner::FieldTarget t;
        if (!r.resolveField(w[1], t, error)) return false;
        // With an index the value is parsed as the list's element type, otherwise as the type of
        // the whole field.
        const TypeDesc& type = t.index >= 0 ? *t.field->type.element : t.field->type;
        Value v;
        if (!r.parseValue(w[2], type, v, error)) return false;
        if (t.index >= 0) {
            // The field is set only as a whole, so an element is changed by reading the list,
            // replacing one slot and writing the list back. Setting index 2 of the list 1, 2, 3 to
            // 7 writes 1, 2, 7.
            Value list = t.field->get(*t.component);
            auto* l = list.as<Value::List>();
            // Indexes start at 0, so a list of three refuses index 3. A field value that is no
            // list is refused here as well, and reported with size 0.
            if (!l || static_cast<size_t>(t.index) >= l->size()) {
                error = fmt::format("{}[{}] out of range (size {})", t.field->name, t.index,
                                    l ? l->size() : 0);
                return false;
            }
            (*l)[static_cast<size_t>(t.index)] = v;
            // l points into `list`, so the changed slot is part of what is copied here.
            v = list;
        }
        // The setter answers with a text, and an empty one means the value was taken.
        std::string e = t.field->set(*t.component, v);
        if (!e.empty()) error = e;
        return e.empty();
    }
    static bool dump(ScenarioRunner& r, const Words& w, std::string& error) {
        if (w.size() > 1) {
            GameObject* o = r.resolveObject(w[1], error);
            if (!o) return false;
            r.dump(*o, 0);
            return true;
        }
        for (auto& s : r.world_.scenes()) {
            r.out_ << fmt::format("scene {} (index {})\n", s->name(), s->buildIndex());
            // Roots start at depth 1, under their scene's line; a single object asked for by name
            // starts at 0.
            for (auto& root : s->roots()) r.dump(*root, 1);
        }
        return true;
    }

    // --- expectations ---

    static bool expectStore(ScenarioRunner& r, const Words& w, std::string& error) {
        PlayerStore& store = r.world_.store();
        // A missing key fails whatever the operator, so `expect store coins == 0` does not pass
        // merely because nothing was stored. It also means the default 0 given to getInt() below
        // never stands in for a value.
        if (!store.hasKey(w[2])) {
            error = fmt::format("store key {} is absent", w[2]);
            return false;
        }
        // `store` compares as a 32-bit integer and `storetext` as text; the second word decides
        // which.
        if (w[1] == "store") {
            int32_t v;
            if (!toInt32(w[4], v, error)) return false;
            return check(Value(store.getInt(w[2], 0)), w[3], Value(v), error, "store " + w[2]);
        }
        return check(Value(store.getString(w[2])), w[3], Value(w[4]), error, "store " + w[2]);
    }
    static bool expectNoStore(ScenarioRunner& r, const Words& w, std::string& error) {
        if (!r.world_.store().hasKey(w[2])) return true;
        error = fmt::format("store key {} is present", w[2]);
        return false;
    }
    static bool expectActive(ScenarioRunner& r, const Words& w, std::string& error) {
        GameObject* o = r.resolveObject(w[2], error);
        bool b;
        if (!o || !toBool(w[3], b, error)) return false;
        // Compares the state in the hierarchy, which need not be the one `activate` set on the
        // object itself.
        if (o->activeInHierarchy() == b) return true;
        // The message tells the state found, so it says "not" exactly when true was expected.
        error = fmt::format("{} is {}active in the hierarchy", o->path(), b ? "not " : "");
        return false;
    }
    static bool expectEnabled(ScenarioRunner& r, const Words& w, std::string& error) {
        // The last colon separates object and type, so the object reference may contain colons: in
        // `A:B:Door` the object is `A:B` and the type Door.
        auto colon = w[2].rfind(':');
        if (colon == std::string::npos) {
            error = "usage: expect enabled OBJ:Type true|false";
            return false;
        }
        GameObject* o = r.resolveObject(w[2].substr(0, colon), error);
        bool b;
        if (!o || !toBool(w[3], b, error)) return false;
        Component* c = r.componentOn(*o, w[2].substr(colon + 1));
        if (!c) {
            error = fmt::format("{} has no {}", o->path(), w[2].substr(colon + 1));
            return false;
        }
        if (c->enabled() == b) return true;
        error = fmt::format("{} is {}", c->describe(), c->enabled() ? "enabled" : "disabled");
        return false;
    }
    static bool expectField(ScenarioRunner& r, const Words& w, std::string& error) {
        ScenarioRunner::FieldTarget t;
        if (!r.resolveField(w[2], t, error)) return false;
        Value actual = r.readField(t, error);
        // readField() hands back a value, so the error text is the only sign that it failed. That
        // needs the text to be empty up to here, which holds because runText() gives each line a
        // fresh one.
        if (!error.empty()) return false;
        // The expected text is parsed as the field's own type, or its element type when indexed,
        // so both sides of the comparison are of one kind.
        const TypeDesc& type = t.index >= 0 ? *t.field->type.element : t.field->type;
        Value expected;
        if (!r.parseValue(w[4], type, expected, error)) return false;
        return check(actual, w[3], expected, error, w[2]);
    }
    static bool expectText(ScenarioRunner& r, const Words& w, std::string& error) {
        GameObject* o = r.resolveObject(w[2], error);
        std::string text;
        if (!o || !scenario::textOf(*o, text, error)) return false;
        return check(Value(text), w[3], Value(w[4]), error, "text of " + o->path());
    }
    static bool expectAnimParam(ScenarioRunner& r, const Words& w, std::string& error) {
        GameObject* o = r.resolveObject(w[2], error);
        Value actual;
        if (!o || !scenario::animParam(*o, w[3], actual, error)) return false;
        Value expected;
        bool b;
        double d;
        // Takes the message toBool() leaves when the word is no boolean. That is not a failure
        // here, and in the real error it would pass for one.
        std::string ignored;
        // The script does not say what type the parameter has, so the form of the word decides: a
        // boolean if it reads as one, else a number, else text. `2.5` is compared as a float and
        // `idle` as text.
        if (toBool(w[5], b, ignored))
            expected = Value(b);
        else if (toDouble(w[5], d))
            expected = Value(static_cast<float>(d));
        else
            expected = Value(w[5]);
        return check(actual, w[4], expected, error, fmt::format("{} {}", o->path(), w[3]));
    }
    static bool expectScene(ScenarioRunner& r, const Words& w, std::string& error) {
        std::string name = scenario::activeSceneName(r.world_);
        if (name == w[2]) return true;
        error = fmt::format("active scene is {}", name);
        return false;
    }
    static bool expectTimescale(ScenarioRunner& r, const Words& w, std::string& error) {
        // Without an operator the line has three words and compares with `~=`, so `expect
        // timescale 0.5` accepts 0.4995. This row's usage does not show `==`, so the matcher does
        // not check the operator; an unknown one is reported by compareValues().
        std::string op = w.size() == 4 ? w[2] : "~=";
        double v;
        if (!toDouble(w.back(), v)) {
            error = fmt::format("'{}' is not a number", w.back());
            return false;
        }
        // The clock as it runs: 0 while a full-screen ad holds it.
        return check(Value(r.world_.time().scale()), op, Value(static_cast<float>(v)), error,
                     "timescale");
    }
    static bool expectLog(ScenarioRunner& r, const Words& w, std::string& error) {
        const bool found = r.capture_->contains(w[2]);
        // One test for both rows: `log` passes when the text was found and `nolog` when it was
        // not.
        if (found == (w[1] == "log")) return true;
        error = found ? fmt::format("log has a line with '{}'", w[2])
                      : fmt::format("no log line with '{}' since the last load", w[2]);
        return false;
    }

    using C = ScenarioCommands;
    // Each row gives command, second word, fewest and most arguments, usage, note and handler. The
    // usage is more than help: a `==` in it makes the matcher demand a comparison as the word
    // before the last, so such a row needs its operator there and enough arguments. Rows that
    // share a command but differ in argument count, like the two for `place`, can be told apart
    // only while their second word is null.
    static constexpr ScenarioCommand table[] = {
        {"store", "clear", 0, 0, "store clear", "", C::storeClear},
        {"store", "set", 2, 2, "store set KEY INT", "", C::storeSet},
        {"store", "settext", 2, 2, "store settext KEY TEXT", "", C::storeSetText},
        {"seed", nullptr, 1, 1, "seed N", "", C::seed},
        {"fps", nullptr, 1, 1, "fps N", "frames a second of `frames` and `seconds` (60)", C::fps},
        {"net", "reachable", 1, 1, "net reachable true|false", "scripts start offline", C::net},
        {"load", nullptr, 1, 1, "load SCENE | load #INDEX", "load and run one frame", C::load},
        {"frames", nullptr, 1, 1, "frames N", "", C::frames},
        {"seconds", nullptr, 1, 1, "seconds S", "", C::frames},
        {"timescale", nullptr, 1, 1, "timescale S", "sets the game's time scale, as a pause does",
         C::timescale},
        {"input", "axis", 2, 2, "input axis NAME VALUE", "", C::inputAxis},
        {"input", "button", 2, 2, "input button NAME down|up", "", C::inputPress},
        {"input", "key", 2, 2, "input key NAME press|down|up",
         "menus: keys up/down/left/right, return, escape", C::inputPress},
        {"click", nullptr, 1, 1, "click OBJ", "", C::click},
        {"activate", nullptr, 2, 2, "activate OBJ true|false", "", C::activate},
        {"place", nullptr, 2, 2, "place OBJ OBJ", "onto another object, at rest", C::place},
        {"place", nullptr, 4, 4, "place OBJ X Y Z", "to a world point, at rest", C::place},
        {"call", nullptr, 1, 2, "call Type.Op [ARG]", "", C::call},
        {"set", nullptr, 2, 2, "set Type.field VALUE", "", C::set},
        {"dump", nullptr, 0, 1, "dump [OBJ]", "prints the objects and their components", C::dump},
        {"expect", "store", 3, 3, "expect store KEY == INT", "", C::expectStore},
        {"expect", "storetext", 3, 3, "expect storetext KEY == TEXT", "", C::expectStore},
        {"expect", "nostore", 1, 1, "expect nostore KEY", "", C::expectNoStore},
        {"expect", "active", 2, 2, "expect active OBJ true|false", "", C::expectActive},
        {"expect", "field", 3, 3, "expect field Type.field == VALUE",
         "also Type.field[i] and OBJ:Type.field", C::expectField},
        {"expect", "enabled", 2, 2, "expect enabled OBJ:Type true|false", "", C::expectEnabled},
        {"expect", "text", 3, 3, "expect text OBJ == TEXT", "", C::expectText},
        {"expect", "animparam", 4, 4, "expect animparam OBJ NAME == VALUE", "", C::expectAnimParam},
        {"expect", "scene", 1, 1, "expect scene NAME", "", C::expectScene},
        {"expect", "timescale", 1, 2, "expect timescale [OP] VALUE",
         "the clock's scale: 0 under a full-screen ad", C::expectTimescale},
        {"expect", "log", 1, 1, "expect log TEXT", "since the last load", C::expectLog},
        {"expect", "nolog", 1, 1, "expect nolog TEXT", "since the last load", C::expectLog},
    };
};

// Needs at least one word. Returns a row of the static table, so the pointer stays valid for the
// whole program.
const ScenarioCommand* matchScenarioCommand(const Words& w, std::string& error) {
    bool commandKnown = false;
    for (const ScenarioCommand& s : ScenarioCommands::table) {
        if (w[0] != s.command) continue;
        commandKnown = true;
        size_t skip = 1;
        if (s.sub) {
            // A second word that does not fit only rules out this row; the search goes on to the
            // command's others.
            if (w.size() < 2 || w[1] != s.sub) continue;
            skip = 2;
        }
        int args = static_cast<int>(w.size() - skip);
        if (args < s.minArgs || args > s.maxArgs) {
            if (s.sub) {
                // Once the second word has matched, a wrong count is final, and the message shows
                // just that usage. A second row with the same two words would therefore never be
                // reached by a line that misses the first one's count.
                error = fmt::format("usage: {}", s.usage);
                return nullptr;
            }
            // `place box 1 2 3` has four arguments, so it passes over the row for two and fits the
            // next.
            continue;  // another shape of the same command may fit
        }
        // Comparisons stand where the usage shows them.
        std::string_view usage = s.usage;
        // The rows whose usage shows `==` take at least three arguments, so the index stays in
        // range. In `expect store coins == 5`, five words, it is word 3.
        if (usage.find("==") != std::string_view::npos && !isComparison(w[w.size() - 2])) {
            error = fmt::format("expected a comparison (==, !=, <, <=, >, >=, ~=) in: {}", s.usage);
            return nullptr;
        }
        return &s;
    }
    if (!commandKnown) {
        error = fmt::format("unknown command '{}'", w[0]);
        return nullptr;
    }
    // The command exists but none of its rows fit, so all its shapes are shown. `place box`
    // answers with "usage: place OBJ OBJ | place OBJ X Y Z".
    std::string usages;
    for (const ScenarioCommand& s : ScenarioCommands::table)
        if (w[0] == s.command) usages += fmt::format("{}{}", usages.empty() ? "" : " | ", s.usage);
    error = fmt::format("usage: {}", usages);
    return nullptr;
}

// Reads the first character of each note to see whether there is one, so a row without a note
// needs an empty string, not null. Usages are padded to 38 columns to line the notes up; a longer
// one would not be cut but push its note to the right.
std::string scenarioCommandList() {
    std::string out;
    for (const ScenarioCommand& s : ScenarioCommands::table)
        out += *s.note ? fmt::format("{:<38} {}\n", s.usage, s.note) : fmt::format("{}\n", s.usage);
    out += "\nComparisons: ==, !=, <, <=, >, >=, ~= (within 1e-3).\n";
    return out;
}

}  // namespace hp
