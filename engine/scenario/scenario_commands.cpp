// The commands and expectations of scenario scripts.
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

// Compares and explains: "expected X OP Y".
bool check(const Value& actual, const std::string& op, const Value& expected, std::string& error,
           const std::string& what) {
    // compareValues returns false both for an unmet comparison and for one it cannot make. Only
    // the second leaves text in cmpError, which then replaces the expected/got message.
    std::string cmpError;
    if (compareValues(actual, op, expected, cmpError)) return true;
    error = cmpError.empty() ? fmt::format("{}: expected {} {}, got {}", what, op,
                                           expected.toString(), actual.toString())
                             : fmt::format("{}: {}", what, cmpError);
    return false;
}

}  // namespace

// Runs one command; false means the line failed, normally with the reason in `error`. Words are
// indexed without a count check except where a form has optional words (place, call, dump), so the
// caller must have made sure the line is long enough for its command.
bool ScenarioRunner::execute(const Line& line, std::string& error) {
    const auto& w = line.words;
    const std::string& cmd = w[0];
    if (cmd == "store") {
        PlayerStore& store = world_.store();
        if (w[1] == "clear") {
            store.clear();
        } else if (w[1] == "set") {
            int32_t v;
            if (!toInt32(w[3], v, error)) return false;
            store.setInt(w[2], v);
        } else {
            store.setString(w[2], w[3]);
        }
        return true;
    }
    if (cmd == "seed") {
        long long s;
        if (!toInt(w[1], s)) {
            error = fmt::format("'{}' is not a seed", w[1]);
            return false;
        }
        // Negative seeds are accepted and wrap around: -1 becomes 18446744073709551615.
        world_.random().seed(static_cast<uint64_t>(s));
        return true;
    }
    if (cmd == "fps") {
        long long f;
        if (!toInt(w[1], f) || f < 1 || f > 1000) {
            error = fmt::format("fps must be 1 to 1000, got '{}'", w[1]);
            return false;
        }
        // Later `seconds` commands convert with this rate, so the same duration means a different
        // number of frames after a change.
        fps_ = static_cast<int>(f);
        return true;
    }
    if (cmd == "net") {
        bool b;
        if (!toBool(w[2], b, error)) return false;
        world_.application().setReachabilityOverride(b ? Reachability::viaLocalArea
                                                       : Reachability::notReachable);
        return true;
    }
    if (cmd == "load") {
        // Lines the load itself logs (creation steps) count as "since the last load".
        capture_->clear();
        // A refused load still leaves the captured log empty, because the clear has already
        // happened.
        if (!scenario::loadScene(world_, w[1], error)) return false;
        advanceFrames(1);
        return true;
    }
    if (cmd == "frames" || cmd == "seconds") {
        double n;
        if (!toDouble(w[1], n) || n < 0 || n > 1e7) {
            error = fmt::format("'{}' is not a count of {}", w[1], cmd);
            return false;
        }
        // Frames drop a fraction while seconds round to the nearest frame: `frames 2.9` runs 2,
        // and `seconds 0.51` at 60 fps is 30.6, so it runs 31. The 1e7 limit keeps the product far
        // inside long long even at 1000 fps.
        advanceFrames(cmd == "frames" ? static_cast<long long>(n)
                                      : static_cast<long long>(std::llround(n * fps_)));
        return true;
    }
    if (cmd == "timescale") {
        double s;
        if (!toDouble(w[1], s) || s < 0 || s > 100) {
            error = fmt::format("time scale must be 0 to 100, got '{}'", w[1]);
            return false;
        }
        world_.time().timeScale = static_cast<float>(s);
        return true;
    }
    if (cmd == "input") {
        Input& in = world_.input();
        if (w[1] == "axis") {
            double v;
            if (!toDouble(w[3], v)) {
                error = fmt::format("'{}' is not an axis value", w[3]);
                return false;
            }
            in.setAxis(w[2], static_cast<float>(v));
            return true;
        }
        const std::string& state = w[3];
        // Only keys can be pressed in one step. `input button NAME press` falls through to the
        // down/up check and is refused there.
        if (w[1] == "key" && state == "press") {
            in.pressKey(w[2]);
            return true;
        }
        if (state != "down" && state != "up") {
            error = fmt::format("expected down or up{}, got '{}'", w[1] == "key" ? " or press" : "",
                                state);
            return false;
        }
        if (w[1] == "button")
            in.setButton(w[2], state == "down");
        else
            in.setKey(w[2], state == "down");
        return true;
    }
    if (cmd == "click") {
        GameObject* o = resolveObject(w[1], error);
        // When the object is not found the click is skipped, which keeps the message from
        // resolveObject.
        return o && scenario::click(world_, *o, error);
    }
    if (cmd == "activate") {
        GameObject* o = resolveObject(w[1], error);
        bool b;
        // The flag is parsed only once the object is known, so a line with both wrong reports the
        // object.
        if (!o || !toBool(w[2], b, error)) return false;
        o->setActive(b);
        return true;
    }
    if (cmd == "place") {
        // Puts an object (a car into its goal, say) at a point or at another object, at rest.
        GameObject* o = resolveObject(w[1], error);
        if (!o) return false;
        Vec3 to;
        // Three words mean the target is another object, as in `place Car Goal`. Otherwise the
        // coordinates are words 2 to 4, as in `place Car 1 0 5`. All of them are parsed before the
        // object is moved, so a bad number leaves it where it was.
        if (w.size() == 3) {
            GameObject* at = resolveObject(w[2], error);
            if (!at) return false;
            to = at->transform().position();
        } else {
            for (int a = 0; a < 3; ++a) {
                double v;
                if (!toDouble(w[2 + size_t(a)], v)) {
                    error = fmt::format("'{}' is not a number", w[2 + size_t(a)]);
                    return false;
                }
                to[a] = float(v);
            }
        }
        o->transform().setPosition(to);
        // Without this a moving body would keep its old speed and drift away from the point it was
        // just placed at.
        if (auto* rb = o->getComponent<Rigidbody>()) {
            rb->setVelocity(Vec3(0));
            rb->setAngularVelocity(Vec3(0));
        }
        return true;
    }
    if (cmd == "call") {
        // The last dot separates the operation, so everything before it is the type name.
        auto dot = w[1].rfind('.');
        if (dot == std::string::npos) {
            error = "usage: call Type.Op [ARG]";
            return false;
        }
        std::string type = w[1].substr(0, dot), opName = w[1].substr(dot + 1);
        // A class's current instance is preferred over the first match in the scenes, the same
        // choice resolveField makes for `Type.field`.
        Component* c = findComponentOfType(type, true);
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
        // An operation without an argument gets a none Value, and a surplus word on the line is
        // ignored.
        if (op->arg.kind != ValueKind::none) {
            if (w.size() < 3) {
                error = fmt::format("{}.{} takes a {} argument", type, opName, op->arg.describe());
                return false;
            }
            if (!parseValue(w[2], op->arg, arg, error)) return false;
        }
        // The outcome of the line is whatever guard returns; nothing is written to `error` here.
        return world_.guard(c, "call " + opName, [&] { op->call(*c, arg); });
    }
    if (cmd == "set") {
        FieldTarget t;
        if (!resolveField(w[1], t, error)) return false;
        // With an index the text is parsed as the element type, not as the list. resolveField has
        // already made sure that an indexed field is a list.
        const TypeDesc& type = t.index >= 0 ? *t.field->type.element : t.field->type;
        Value v;
        if (!parseValue(w[2], type, v, error)) return false;
        if (t.index >= 0) {
            // One element is changed by reading the whole list, replacing the entry and setting
            // the list back as a single value. The size is checked here because resolveField only
            // checks that the index is well formed: index 2 on a list of 2 is refused, the last
            // valid one being 1.
            Value list = t.field->get(*t.component);
            auto* l = list.as<Value::List>();
            if (!l || static_cast<size_t>(t.index) >= l->size()) {
                error = fmt::format("{}[{}] out of range (size {})", t.field->name, t.index,
                                    l ? l->size() : 0);
                return false;
            }
            (*l)[static_cast<size_t>(t.index)] = v;
            v = list;
        }
        // The setter reports a refusal as text; an empty string means the value was taken.
        std::string e = t.field->set(*t.component, v);
        if (!e.empty()) error = e;
        return e.empty();
    }
    if (cmd == "dump") {
        if (w.size() > 1) {
            GameObject* o = resolveObject(w[1], error);
            if (!o) return false;
            dump(*o, 0);
        } else {
            // Without an object every scene is printed, its roots indented one step below the
            // scene line.
            for (auto& s : world_.scenes()) {
                out_ << fmt::format("scene {} (index {})\n", s->name(), s->buildIndex());
                for (auto& r : s->roots()) dump(*r, 1);
            }
        }
        return true;
    }
    error = fmt::format("unknown command '{}'", cmd);
    return false;
}

// Checks one expectation: true when it holds, false with the reason in `error`. The word after
// `expect` picks the kind, and as in execute the word count must already be right. Branches that
// can fail in several ways stop at the first, so `error` describes a single cause.
bool ScenarioRunner::expect(const Line& line, std::string& error) {
    const auto& w = line.words;
    const std::string& what = w[1];
    if (what == "store" || what == "storetext") {
        PlayerStore& store = world_.store();
        // Absence is a failure of its own. Without this check getInt would supply its default and
        // `expect store KEY == 0` would pass for a key that was never written.
        if (!store.hasKey(w[2])) {
            error = fmt::format("store key {} is absent", w[2]);
            return false;
        }
        if (what == "store") {
            int32_t v;
            if (!toInt32(w[4], v, error)) return false;
            return check(Value(store.getInt(w[2], 0)), w[3], Value(v), error, "store " + w[2]);
        }
        return check(Value(store.getString(w[2])), w[3], Value(w[4]), error, "store " + w[2]);
    }
    if (what == "nostore") {
        if (!world_.store().hasKey(w[2])) return true;
        error = fmt::format("store key {} is present", w[2]);
        return false;
    }
    if (what == "active") {
        GameObject* o = resolveObject(w[2], error);
        bool b;
        if (!o || !toBool(w[3], b, error)) return false;
        if (o->activeInHierarchy() == b) return true;
        error = fmt::format("{} is {}active in the hierarchy", o->path(), b ? "not " : "");
        return false;
    }
    if (what == "enabled") {
        // Split at the last colon, since the object part may hold one itself: in
        // `Car:Mover.target:Rigidbody` the object is whatever `Car:Mover.target` refers to.
        auto colon = w[2].rfind(':');
        if (colon == std::string::npos) {
            error = "usage: expect enabled OBJ:Type true|false";
            return false;
        }
        GameObject* o = resolveObject(w[2].substr(0, colon), error);
        bool b;
        if (!o || !toBool(w[3], b, error)) return false;
        Component* c = componentOn(*o, w[2].substr(colon + 1));
        if (!c) {
            error = fmt::format("{} has no {}", o->path(), w[2].substr(colon + 1));
            return false;
        }
        if (c->enabled() == b) return true;
        error = fmt::format("{} is {}", c->describe(), c->enabled() ? "enabled" : "disabled");
        return false;
    }
    if (what == "field") {
        FieldTarget t;
        if (!resolveField(w[2], t, error)) return false;
        Value actual = readField(t, error);
        // readField signals failure only through `error`, so `error` has to be empty when this
        // function is entered; leftover text would fail a good read.
        if (!error.empty()) return false;
        const TypeDesc& type = t.index >= 0 ? *t.field->type.element : t.field->type;
        Value expected;
        // The expected text is parsed by the field's own type, so enum names, vectors and object
        // references can be written just as for `set`.
        if (!parseValue(w[4], type, expected, error)) return false;
        return check(actual, w[3], expected, error, w[2]);
    }
    if (what == "text") {
        GameObject* o = resolveObject(w[2], error);
        std::string text;
        if (!o || !scenario::textOf(*o, text, error)) return false;
        return check(Value(text), w[3], Value(w[4]), error, "text of " + o->path());
    }
    if (what == "animparam") {
        GameObject* o = resolveObject(w[2], error);
        Value actual;
        if (!o || !scenario::animParam(*o, w[3], actual, error)) return false;
        Value expected;
        bool b;
        double d;
        std::string ignored;
        // The literal alone decides the type here, not the parameter: true/false become a bool,
        // then anything numeric a float, and the rest text. So "3" is compared as 3.0f. The bool
        // attempt's message is dropped because a failure there only means trying the next form.
        if (toBool(w[5], b, ignored))
            expected = Value(b);
        else if (toDouble(w[5], d))
            expected = Value(static_cast<float>(d));
        else
            expected = Value(w[5]);
        return check(actual, w[4], expected, error, fmt::format("{} {}", o->path(), w[3]));
    }
    if (what == "scene") {
        std::string name = scenario::activeSceneName(world_);
        if (name == w[2]) return true;
        error = fmt::format("active scene is {}", name);
        return false;
    }
    if (what == "timescale") {
        // The operator is optional: `expect timescale == 0` has four words, while `expect
        // timescale 0.5` has three and compares with ~=. The value is the last word in both forms.
        std::string op = w.size() == 4 ? w[2] : "~=";
        double v;
        if (!toDouble(w.back(), v)) {
            error = fmt::format("'{}' is not a number", w.back());
            return false;
        }
        // The clock as it runs: 0 while a full-screen ad holds it.
        return check(Value(world_.time().scale()), op, Value(static_cast<float>(v)), error,
                     "timescale");
    }
    if (what == "log" || what == "nolog") {
        bool found = capture_->contains(w[2]);
        // One test serves both kinds: `log` passes when the text was found, `nolog` when it was
        // not.
        if (found == (what == "log")) return true;
        error = found ? fmt::format("log has a line with '{}'", w[2])
                      : fmt::format("no log line with '{}' since the last load", w[2]);
        return false;
    }
    error = fmt::format("unknown expectation '{}'", what);
    return false;
}

}  // namespace hp
