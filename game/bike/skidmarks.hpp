#pragma once
// Skid marks: one ribbon mesh per scene, fed by an emitter on every wheel collider. Sections
// live in a ring buffer in world space; the mesh's vertex alpha is each section's strength.
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

namespace hp {
class WheelCollider;
}

namespace hp::game {

struct markSection {
    Vec3 pos{0, 0, 0};
    Vec3 normal{0, 0, 0};
    glm::vec4 tangent{0, 0, 0, 0};
    Vec3 posl{0, 0, 0}, posr{0, 0, 0};
    float intensity = 0;
    int32_t lastIndex = 0;
};

class Skidmarks final : public Component {
  public:
    int32_t maxMarks = 1024;
    float markWidth = 0.275f;
    float groundOffset = 0.02f;
    float minDistance = 0.1f;
    int32_t indexShift = 0;
    int32_t numMarks = 0;
    std::vector<markSection> skidmarks;
    bool updated = false;
    bool skidmake = false;

    // Adds a section continuing `lastIndex` (-1 starts a ribbon); its index, or -1 for a
    // negative intensity.
    int32_t AddSkidMark(Vec3 pos, Vec3 normal, float intensity, int32_t lastIndex);
    // Rebuilds the ribbon mesh from the ring (what the late step does when `updated`).
    void rebuildMesh();

    void awake() override;
    void start() override;
    void lateUpdate() override;

  private:
    markSection& section(int32_t index);
};

class WheelSkidmarks final : public Component {
  public:
    Ref<GameObject> skidCaller;
    float startSlipValue = 0.4f;
    Ref<Skidmarks> skidmarks;
    int32_t lastSkidmark = -1;
    Ref<WheelCollider> wheel_col;

    void start() override;
    void fixedUpdate() override;

  private:
    friend class Skidmarks;
    Ref<Skidmarks> sceneMarks_;  // the scene's first skid marks, when the one adding us knew it
};

}  // namespace hp::game
