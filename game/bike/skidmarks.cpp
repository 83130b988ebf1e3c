/*
 * Draws skid marks as ribbons in one mesh. On its first late update the scene's mark keeper adds a
 * ribbon component to wheels that lack one. Each physics step that component reads its wheel's
 * sideways slip and, above a threshold, adds a section that points back to its previous one by
 * index; -1 means no ribbon is open. Sections live in a fixed ring, so new ones overwrite the
 * oldest, and the mesh is rebuilt in the late update only when something was added.
 */
#include "game/bike/skidmarks.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"
#include "engine/media/mesh.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"
#include "engine/reflect/registry.hpp"

namespace hp::game {

namespace {
int32_t wrap(int32_t index, int32_t size) {
    // The remainder of a negative number is negative in C++: -1 in a ring of 8 gives -1, moved to
    // 7.
    const int32_t r = index % size;
    return r < 0 ? r + size : r;
}
}  // namespace

void Skidmarks::awake() {
    // A scene's ring size of 0 or less would make every index a division by zero.
    if (maxMarks < 1) {
        log::error("scene: {}: Skidmarks.maxMarks must be at least 1 (was {}), using 1",
                   gameObject().path(), maxMarks);
        maxMarks = 1;
    }
    skidmarks.assign(static_cast<size_t>(maxMarks), markSection{});
    // A mesh assigned in the scene is left alone here; otherwise the object's own one starts
    // empty.
    if (MeshFilter* filter = getComponent<MeshFilter>(); filter && !filter->sharedMesh())
        filter->ownMesh().clear();
}

void Skidmarks::start() {
    // Sections are stored in world positions and go into the mesh unchanged, so an object away
    // from the origin would shift all its marks.
    if (transform().position() != Vec3(0)) transform().setPosition(Vec3(0));
}

// Indices count up without wrapping and are folded only here: in a ring of 1024, index 1024 is
// slot 0 again.
markSection& Skidmarks::section(int32_t index) {
    return skidmarks[static_cast<size_t>(wrap(index, static_cast<int32_t>(skidmarks.size())))];
}

// Returns the new section's running index, which the caller hands back as lastIndex to continue
// the ribbon. A return of -1 means nothing was stored, and passing it on starts a new ribbon.
int32_t Skidmarks::AddSkidMark(Vec3 pos, Vec3 normal, float intensity, int32_t lastIndex) {
    if (skidmarks.empty()) return -1;
    intensity = std::min(intensity, 1.f);
    if (intensity < 0) return -1;
    markSection& s = section(numMarks);
    s.pos = pos + normal * groundOffset;
    s.normal = normal;
    s.intensity = intensity;
    s.lastIndex = lastIndex;
    if (lastIndex != -1) {
        markSection& last = section(lastIndex);
        // The cross product of the travel direction and the ground normal points sideways across
        // the track. Without movement its length is near 0, and both edges fall on the centre
        // instead of dividing by zero.
        Vec3 x = glm::cross(s.pos - last.pos, normal);
        const float len = glm::length(x);
        x = len > 1e-6f ? x / len : Vec3(0);
        s.posl = s.pos + x * markWidth * 0.5f;
        s.posr = s.pos - x * markWidth * 0.5f;
        s.tangent = glm::vec4(x, 1);
        // A ribbon's first section had no direction when it was made, so it gets its tangent and
        // edges from the second.
        if (last.lastIndex == -1) {
            last.tangent = s.tangent;
            last.posl = s.pos + x * markWidth * 0.5f;
            last.posr = s.pos - x * markWidth * 0.5f;
        }
    }
    const int32_t index = numMarks;
    ++numMarks;
    updated = true;
    return index;
}

void Skidmarks::rebuildMesh() {
    std::vector<Vec3> positions;
    std::vector<Color> colors;
    std::vector<int32_t> triangles;
    const int32_t count = std::min(maxMarks, numMarks);
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(skidmarks.size()); ++i) {
        const markSection& s = skidmarks[static_cast<size_t>(i)];
        // A ribbon's start has nothing to join to, and a link to an overwritten slot would stretch
        // a quad to an unrelated mark. With maxMarks 1024 and numMarks 1030 the ring holds 6 to
        // 1029, and links to 6 or lower are dropped.
        if (s.lastIndex == -1 || s.lastIndex <= numMarks - maxMarks) continue;
        const markSection& l = section(s.lastIndex);
        const int32_t q = static_cast<int32_t>(positions.size());
        positions.insert(positions.end(), {l.posl, l.posr, s.posl, s.posr});
        colors.insert(colors.end(), {Color{0, 0, 0, l.intensity}, Color{0, 0, 0, l.intensity},
                                     Color{0, 0, 0, s.intensity}, Color{0, 0, 0, s.intensity}});
        // Two triangles share the diagonal from q + 1 to q + 2. The colours carry intensity as
        // alpha, so a mark fades between its two sections.
        triangles.insert(triangles.end(), {q, q + 2, q + 1, q + 2, q + 3, q + 1});
    }
    MeshFilter* filter = getComponent<MeshFilter>();
    if (!filter) return;
    Mesh& mesh = filter->sharedMesh() ? *filter->sharedMesh() : filter->ownMesh();
    const std::string error =
        mesh.setData(std::move(positions), std::move(triangles), std::move(colors));
    if (!error.empty()) log::error("scene: {}: skid marks: {}", gameObject().path(), error);
}

void Skidmarks::lateUpdate() {
    if (!skidmake) {
        std::vector<WheelCollider*> wheels;
        Skidmarks* first = nullptr;
        // Wheels are only collected during the walk and get their component afterwards, so the
        // world isn't changed while it is being walked.
        world().forEachObjectHolding<Skidmarks, WheelCollider>([&](GameObject& o) {
            if (!first) first = o.getComponent<Skidmarks>();
            if (auto* w = o.getComponent<WheelCollider>(); w && !o.getComponent<WheelSkidmarks>())
                wheels.push_back(w);
        });
        // The wheels' ribbons learn the scene's skid marks here, from the same walk: each
        // looking for itself walked the whole scene once a wheel.
        for (WheelCollider* w : wheels)
            w->gameObject().addComponent<WheelSkidmarks>().sceneMarks_ = Ref<Skidmarks>(first);
        skidmake = true;
    }
    // Several physics steps and wheels may add sections before this point; the flag folds them
    // into one rebuild.
    if (updated) {
        updated = false;
        rebuildMesh();
    }
}

void WheelSkidmarks::start() {
    skidCaller = Ref<GameObject>(gameObject().root());
    wheel_col = Ref<WheelCollider>(getComponent<WheelCollider>());
    Skidmarks* found = sceneMarks_.tryGet();
    // The walk is the fallback for a component that lateUpdate didn't add and so has no
    // sceneMarks_.
    if (!found)
        world().forEachObjectHolding<Skidmarks>([&](GameObject& o) {
            if (!found) found = o.getComponent<Skidmarks>();
        });
    skidmarks = Ref<Skidmarks>(found);
    if (!found) log::info("No skidmarks object found. Skidmarks will not be drawn");
}

void WheelSkidmarks::fixedUpdate() {
    // The ribbons are only looked at; once watched again a new one starts.
    if (!world().drawsPicture()) {
        lastSkidmark = -1;
        return;
    }
    Skidmarks* marks = skidmarks.tryGet();
    WheelCollider* wheel = wheel_col.tryGet();
    if (!marks || !wheel) return;
    WheelHit hit;
    if (!wheel->GetGroundHit(hit)) {
        hit = WheelHit{};
        hit.normal = Vec3(0);
    }
    // A wheel in the air has the cleared hit's slip of 0, so with a threshold of 0 or more its
    // ribbon ends.
    const float s = std::abs(hit.sidewaysSlip);
    if (s > startSlipValue) {
        Vec3 velocity(0);
        if (GameObject* caller = skidCaller.tryGet())
            if (auto* rb = caller->getComponent<Rigidbody>()) velocity = rb->velocity();
        const float dt = world().time().deltaTime;
        // The contact is moved two steps ahead along the body's velocity: at 10 m/s and a step of
        // 0.02 s that is 0.4 m. Half the slip is the intensity, so slip 2 already gives the full
        // 1.
        lastSkidmark =
            marks->AddSkidMark(hit.point + 2 * dt * velocity, hit.normal, s * 0.5f, lastSkidmark);
    } else {
        lastSkidmark = -1;
    }
}

}  // namespace hp::game

using hp::game::Skidmarks;
using hp::game::WheelSkidmarks;

HP_REGISTER(Skidmarks)
    .field("maxMarks", &Skidmarks::maxMarks)
    .field("markWidth", &Skidmarks::markWidth)
    .field("groundOffset", &Skidmarks::groundOffset)
    .field("minDistance", &Skidmarks::minDistance)
    .field("indexShift", &Skidmarks::indexShift)
    .field("numMarks", &Skidmarks::numMarks)
    .field("updated", &Skidmarks::updated)
    .field("skidmake", &Skidmarks::skidmake);

// sceneMarks_ isn't listed, as lateUpdate fills it in when it adds the component.
HP_REGISTER(WheelSkidmarks)
    .field("skidCaller", &WheelSkidmarks::skidCaller)
    .field("startSlipValue", &WheelSkidmarks::startSlipValue)
    .field("skidmarks", &WheelSkidmarks::skidmarks)
    .field("lastSkidmark", &WheelSkidmarks::lastSkidmark)
    .field("wheel_col", &WheelSkidmarks::wheel_col);
