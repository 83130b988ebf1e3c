#include "engine/scenario/run_file.hpp"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/time.hpp"

namespace hp {
namespace {

constexpr std::string_view kMagic = "HPRUN";
constexpr uint8_t kVersion = 1;

// Frame stream operations.
enum Op : uint8_t {
    kDt = 1,       // f32: this frame's time step and the following ones'
    kName = 2,     // text: the next input name id
    kInput = 3,    // kind, name id, bits, (axis: f32)
    kPointer = 4,  // action, x f32, y f32, pointer
    kScreen = 5,   // width, height
    kFrame = 6,    // a frame with the changes before it
    kRepeat = 7,   // n frames with nothing new
    kDtSteps = 8,  // n: a time step of n / FrameSteps::kPerSecond seconds, as the window gives
};

// The steps a time step is a whole number of, or -1.
int64_t frameStepsOf(float dt) {
    const double n = std::round(static_cast<double>(dt) * FrameSteps::kPerSecond);
    if (!(n >= 0 && n < 1e6)) return -1;
    const float back = static_cast<float>(n) / static_cast<float>(FrameSteps::kPerSecond);
    return std::bit_cast<uint32_t>(back) == std::bit_cast<uint32_t>(dt) ? static_cast<int64_t>(n)
                                                                        : -1;
}

uint64_t zigzag(int64_t v) {
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
int64_t unzigzag(uint64_t v) {
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

class Writer {
  public:
    explicit Writer(std::string& out) : out_(out) {}
    void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void varint(uint64_t v) {
        while (v >= 0x80) {
            u8(static_cast<uint8_t>(v | 0x80));
            v >>= 7;
        }
        u8(static_cast<uint8_t>(v));
    }
    void sint(int64_t v) { varint(zigzag(v)); }
    void fixed(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void f32(float v) { fixed(std::bit_cast<uint32_t>(v), 4); }
    void f64(double v) { fixed(std::bit_cast<uint64_t>(v), 8); }
    void text(std::string_view s) {
        varint(s.size());
        out_.append(s);
    }

  private:
    std::string& out_;
};

// Every read checks what is left; the first failure sticks and names where it happened.
class Reader {
  public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    size_t at() const { return at_; }
    bool done() const { return at_ >= in_.size(); }
    void fail(std::string why) {
        if (error_.empty()) error_ = fmt::format("{} at byte {}", why, at_);
    }
    uint8_t u8() {
        if (!ok() || at_ >= in_.size()) {
            fail("the data ends early");
            return 0;
        }
        return static_cast<uint8_t>(in_[at_++]);
    }
    uint64_t varint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t b = u8();
            if (!ok()) return 0;
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        fail("a number is too long");
        return 0;
    }
    int64_t sint() { return unzigzag(varint()); }
    uint64_t fixed(int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(u8()) << (8 * i);
        return v;
    }
    float f32() { return std::bit_cast<float>(static_cast<uint32_t>(fixed(4))); }
    double f64() { return std::bit_cast<double>(fixed(8)); }
    std::string text(size_t max = kMaxRunText) {
        const uint64_t n = varint();
        if (!ok()) return {};
        if (n > max || n > in_.size() - at_) {
            fail(fmt::format("a text of {} bytes does not fit", n));
            return {};
        }
        std::string s(in_.substr(at_, n));
        at_ += n;
        return s;
    }
    size_t count(size_t max = kMaxRunListEntries) {
        const uint64_t n = varint();
        if (n > max) fail(fmt::format("a list of {} entries is too long", n));
        return ok() ? static_cast<size_t>(n) : 0;
    }
    int32_t i32() {
        const int64_t v = sint();
        if (v < INT32_MIN || v > INT32_MAX) fail("a number is out of range");
        return ok() ? static_cast<int32_t>(v) : 0;
    }

  private:
    std::string_view in_;
    size_t at_ = 0;
    std::string error_;
};

void writeStart(Writer& w, const RunStart& s) {
    w.fixed(s.seed, 8);
    w.varint(s.draws);
    w.f64(s.time);
    w.f64(s.unscaledTime);
    w.f64(s.fixedOwed);
    w.sint(s.frameCount);
    w.f32(s.timeScale);
    w.u8(s.held ? 1 : 0);
    w.sint(s.screenWidth);
    w.sint(s.screenHeight);
    w.varint(s.bindings.size());
    for (const auto& [action, key] : s.bindings) {
        w.text(action);
        w.text(key);
    }
    // Keys by name, each as the length it shares with the one before and the rest: a store
    // holds a key per level of each mode.
    w.varint(s.store.size());
    std::string_view before;
    for (const PlayerStore::Entry& e : s.store) {
        size_t shared = 0;
        while (shared < before.size() && shared < e.key.size() && before[shared] == e.key[shared])
            ++shared;
        w.varint(shared);
        w.text(std::string_view(e.key).substr(shared));
        before = e.key;
        w.u8(e.isText ? 1 : 0);
        if (e.isText)
            w.text(e.text);
        else
            w.sint(e.value);
    }
    w.varint(s.values.size());
    for (const auto& [name, v] : s.values) {
        w.text(name);
        w.sint(v);
    }
}

RunStart readStart(Reader& r) {
    RunStart s;
    s.seed = r.fixed(8);
    s.draws = r.varint();
    if (s.draws > (1ull << 32)) r.fail("the random draws are out of range");
    s.time = r.f64();
    s.unscaledTime = r.f64();
    s.fixedOwed = r.f64();
    s.frameCount = r.sint();
    s.timeScale = r.f32();
    s.held = r.u8() != 0;
    s.screenWidth = r.i32();
    s.screenHeight = r.i32();
    for (size_t i = 0, n = r.count(); i < n && r.ok(); ++i) {
        std::string action = r.text(), key = r.text();
        s.bindings.emplace_back(std::move(action), std::move(key));
    }
    std::string before;
    for (size_t i = 0, n = r.count(); i < n && r.ok(); ++i) {
        PlayerStore::Entry e;
        const uint64_t shared = r.varint();
        if (shared > before.size()) r.fail("a store key is not valid");
        if (!r.ok()) break;
        e.key = before.substr(0, shared) + r.text();
        before = e.key;
        e.isText = r.u8() != 0;
        if (e.isText)
            e.text = r.text();
        else
            e.value = r.i32();
        s.store.push_back(std::move(e));
    }
    for (size_t i = 0, n = r.count(); i < n && r.ok(); ++i) {
        std::string name = r.text();
        s.values.emplace_back(std::move(name), r.i32());
    }
    const bool finite = std::isfinite(s.time) && std::isfinite(s.unscaledTime) &&
                        std::isfinite(s.fixedOwed) && std::isfinite(s.timeScale);
    if (!finite) r.fail("the start clock is not a number");
    return s;
}

// Poses: level time in milliseconds, centimetres and rotation in 1/2047 steps, each as the
// change from the pose before: a ghost needs no more.
constexpr float kQuatSteps = 2047.f;
constexpr double kPosSteps = 100.0;

void writePoses(Writer& w, const std::vector<RunPose>& poses) {
    w.varint(poses.size());
    int64_t t0 = 0, p0[3] = {0, 0, 0}, q0[4] = {0, 0, 0, 0};
    for (const RunPose& p : poses) {
        const auto t = static_cast<int64_t>(std::llround(p.time * 1000.0));
        w.sint(t - t0);
        t0 = t;
        w.varint(p.vehicle);
        for (int i = 0; i < 3; ++i) {
            const auto mm = static_cast<int64_t>(std::llround(p.position[i] * kPosSteps));
            w.sint(mm - p0[i]);
            p0[i] = mm;
        }
        const Quat q = glm::normalize(p.rotation);
        const float parts[4] = {q.w, q.x, q.y, q.z};
        for (int i = 0; i < 4; ++i) {
            const auto v = static_cast<int64_t>(std::lround(parts[i] * kQuatSteps));
            w.sint(v - q0[i]);
            q0[i] = v;
        }
    }
}

std::vector<RunPose> readPoses(Reader& r, size_t vehicles) {
    std::vector<RunPose> poses;
    const size_t n = r.count(kMaxRunFrames);
    int64_t t = 0, p[3] = {0, 0, 0}, q[4] = {0, 0, 0, 0};
    constexpr int64_t kFar = 1'000'000'000;  // ten thousand kilometres, or a million seconds
    for (size_t k = 0; k < n && r.ok(); ++k) {
        RunPose pose;
        t += r.sint();
        pose.vehicle = static_cast<uint32_t>(r.varint());
        if (pose.vehicle >= vehicles) r.fail("a pose names no vehicle");
        for (auto& c : p) c += r.sint();
        for (auto& c : q) c += r.sint();
        bool sane = t >= 0 && t < kFar;
        for (int64_t c : p) sane = sane && c > -kFar && c < kFar;
        for (int64_t c : q) sane = sane && c >= -2048 && c <= 2048;
        if (!sane) r.fail("a pose is out of range");
        if (!r.ok()) break;
        pose.time = static_cast<float>(static_cast<double>(t) / 1000.0);
        pose.position =
            Vec3(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])) /
            static_cast<float>(kPosSteps);
        Quat rot(static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]),
                 static_cast<float>(q[3]));
        const float len = glm::length(rot);
        pose.rotation = len > 0 ? rot / len : identityQuat();
        poses.push_back(pose);
    }
    return poses;
}

void writeEnd(Writer& w, const RunEnd& e) {
    w.text(e.outcome);
    w.f64(e.seconds);
    w.sint(e.hits);
    w.varint(e.frames);
    for (int i = 0; i < 3; ++i) w.f32(e.position[i]);
    w.f32(e.rotation.w);
    w.f32(e.rotation.x);
    w.f32(e.rotation.y);
    w.f32(e.rotation.z);
}

RunEnd readEnd(Reader& r) {
    RunEnd e;
    e.outcome = r.text(64);
    e.seconds = r.f64();
    e.hits = r.i32();
    e.frames = r.varint();
    for (int i = 0; i < 3; ++i) e.position[i] = r.f32();
    e.rotation.w = r.f32();
    e.rotation.x = r.f32();
    e.rotation.y = r.f32();
    e.rotation.z = r.f32();
    if (e.frames > kMaxRunFrames) r.fail("too many frames");
    return e;
}

}  // namespace

uint64_t fnv1a64(std::string_view bytes, uint64_t h) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string encodeRun(const RunRecording& run) {
    std::string out;
    Writer w(out);
    out.append(kMagic);
    w.u8(kVersion);
    w.text(run.build);
    w.text(run.scene);
    w.fixed(run.sceneHash, 8);
    w.text(run.levelKey);
    w.sint(run.level);
    w.u8(run.bot ? 1 : 0);
    writeStart(w, run.start);
    w.text(run.frames);
    w.varint(run.vehicles.size());
    for (const auto& v : run.vehicles) w.text(v);
    writePoses(w, run.poses);
    writeEnd(w, run.end);
    w.fixed(fnv1a64(out), 8);
    return out;
}

std::optional<RunRecording> decodeRun(std::string_view bytes, std::string& error) {
    if (bytes.size() < kMagic.size() + 1 + 8 || bytes.substr(0, kMagic.size()) != kMagic) {
        error = "not a haulpark run recording";
        return std::nullopt;
    }
    if (static_cast<uint8_t>(bytes[kMagic.size()]) != kVersion) {
        error = fmt::format("a run recording of file version {}; this build reads version {}",
                            static_cast<int>(static_cast<uint8_t>(bytes[kMagic.size()])), kVersion);
        return std::nullopt;
    }
    if (bytes.size() > kMaxRunFileBytes) {
        error = fmt::format("damaged: larger than {} bytes", kMaxRunFileBytes);
        return std::nullopt;
    }
    const std::string_view body = bytes.substr(0, bytes.size() - 8);
    Reader sum(bytes.substr(body.size()));
    if (sum.fixed(8) != fnv1a64(body)) {
        error = "damaged: the checksum does not match its contents";
        return std::nullopt;
    }
    Reader r(body.substr(kMagic.size() + 1));
    RunRecording run;
    run.build = r.text(256);
    run.scene = r.text(256);
    run.sceneHash = r.fixed(8);
    run.levelKey = r.text(256);
    run.level = r.i32();
    run.bot = r.u8() != 0;
    run.start = readStart(r);
    run.frames = r.text(kMaxRunFileBytes);
    for (size_t i = 0, n = r.count(); i < n && r.ok(); ++i) run.vehicles.push_back(r.text());
    run.poses = readPoses(r, run.vehicles.size());
    run.end = readEnd(r);
    if (r.ok() && !r.done()) r.fail("unexpected bytes after the end");
    if (!r.ok()) {
        error = "damaged: " + r.error();
        return std::nullopt;
    }
    return run;
}

// --- frames ---

uint32_t RunFrameWriter::nameId(const std::string& name) {
    for (size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<uint32_t>(i);
    Writer w(out_);
    w.u8(kName);
    w.text(name.substr(0, kMaxRunText));
    names_.push_back(name);
    return static_cast<uint32_t>(names_.size() - 1);
}

void RunFrameWriter::flushRepeat() {
    if (repeat_ == 0) return;
    Writer w(out_);
    w.u8(kRepeat);
    w.varint(repeat_);
    repeat_ = 0;
}

void RunFrameWriter::add(const RunFrame& f) {
    ++frames_;
    const bool sameDt = std::bit_cast<uint32_t>(f.dt) == std::bit_cast<uint32_t>(dt_);
    if (sameDt && f.inputs.empty() && f.pointers.empty() && !f.screen) {
        ++repeat_;
        return;
    }
    flushRepeat();
    if (names_.size() < kMaxRunListEntries)
        for (const RunInputChange& c : f.inputs) nameId(c.name);
    Writer w(out_);
    if (!sameDt) {
        if (const int64_t steps = frameStepsOf(f.dt); steps >= 0) {
            w.u8(kDtSteps);
            w.varint(static_cast<uint64_t>(steps));
        } else {
            w.u8(kDt);
            w.f32(f.dt);
        }
        dt_ = f.dt;
    }
    if (f.screen) {
        w.u8(kScreen);
        w.sint(f.screen->first);
        w.sint(f.screen->second);
    }
    for (const RunInputChange& c : f.inputs) {
        auto it = std::find(names_.begin(), names_.end(), c.name);
        if (it == names_.end()) continue;  // past the name limit: a hostile game, not a player
        w.u8(kInput);
        w.u8(static_cast<uint8_t>(c.kind));
        w.varint(static_cast<uint64_t>(it - names_.begin()));
        w.u8(c.bits);
        if (c.kind == Input::Kind::axis) w.f32(c.value);
    }
    for (const RunPointerEvent& p : f.pointers) {
        w.u8(kPointer);
        w.u8(static_cast<uint8_t>(p.action));
        w.f32(p.x);
        w.f32(p.y);
        w.sint(p.pointer);
    }
    w.u8(kFrame);
}

std::string RunFrameWriter::finish() {
    flushRepeat();
    return out_;
}

bool RunFrameReader::fail(std::string why) {
    if (error_.empty()) error_ = fmt::format("damaged frames: {} at byte {}", why, at_);
    return false;
}

namespace {

// Each reads one entry of a frame into f; what is wrong with it, or nullptr.
const char* readTimeStep(Reader& r, uint8_t op, float& dt) {
    if (op == kDt) {
        dt = r.f32();
        return !std::isfinite(dt) || dt < 0 ? "a time step is not valid" : nullptr;
    }
    const uint64_t steps = r.varint();
    if (steps >= 1'000'000) return "a time step is not valid";
    dt = static_cast<float>(steps) / static_cast<float>(FrameSteps::kPerSecond);
    return nullptr;
}

const char* readInputChange(Reader& r, const std::vector<std::string>& names, RunFrame& f) {
    RunInputChange c;
    const uint8_t kind = r.u8();
    const uint64_t id = r.varint();
    c.bits = r.u8();
    if (kind > static_cast<uint8_t>(Input::Kind::key) || id >= names.size())
        return "an input is not valid";
    c.kind = static_cast<Input::Kind>(kind);
    c.name = names[id];
    if (c.kind == Input::Kind::axis) c.value = r.f32();
    f.inputs.push_back(std::move(c));
    return nullptr;
}

const char* readPointerEvent(Reader& r, RunFrame& f) {
    RunPointerEvent p;
    const uint8_t action = r.u8();
    if (action > static_cast<uint8_t>(UiEvents::PointerAction::move))
        return "a pointer event is not valid";
    p.action = static_cast<UiEvents::PointerAction>(action);
    p.x = r.f32();
    p.y = r.f32();
    p.pointer = r.i32();
    f.pointers.push_back(p);
    return nullptr;
}

const char* readScreenSize(Reader& r, RunFrame& f) {
    const int32_t w = r.i32(), h = r.i32();
    if (w <= 0 || h <= 0 || w > 65536 || h > 65536) return "a screen size is not valid";
    f.screen = std::make_pair(w, h);
    return nullptr;
}

}  // namespace

bool RunFrameReader::next(RunFrame& f) {
    f = RunFrame{};
    if (!error_.empty()) return false;
    if (++total_ > kMaxRunFrames) return fail("too many frames");
    if (repeat_ > 0) {
        --repeat_;
        f.dt = dt_;
        return true;
    }
    Reader r(bytes_.substr(at_));
    auto done = [&](bool ok) {
        at_ += r.at();
        if (!r.ok()) return fail(r.error());
        return ok;
    };
    while (!r.done()) {
        const uint8_t op = r.u8();
        const char* bad = nullptr;
        switch (op) {
            case kDt:
            case kDtSteps:
                bad = readTimeStep(r, op, dt_);
                haveDt_ = true;
                break;
            case kName:
                if (names_.size() >= kMaxRunListEntries) return done(fail("too many input names"));
                names_.push_back(r.text(kMaxRunText));
                break;
            case kInput:
                bad = readInputChange(r, names_, f);
                break;
            case kPointer:
                bad = readPointerEvent(r, f);
                break;
            case kScreen:
                bad = readScreenSize(r, f);
                break;
            case kFrame:
            case kRepeat:
                if (!haveDt_) return done(fail("a frame comes before its time step"));
                if (op == kRepeat) {
                    const uint64_t n = r.varint();
                    if (n == 0 || n > kMaxRunFrames) return done(fail("a repeat is not valid"));
                    repeat_ = n - 1;
                }
                f.dt = dt_;
                return done(true);
            default:
                return done(fail(fmt::format("unknown entry {}", op)));
        }
        if (bad) return done(fail(bad));
        if (!r.ok()) return done(false);
    }
    return done(false);
}

}  // namespace hp
