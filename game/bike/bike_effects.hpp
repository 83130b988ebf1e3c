#pragma once
// Small effects around the motorbike: flashing police lights with a siren, a look-at, an
// editor marker and a frame-time counter.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

namespace hp {
class AudioClip;
class AudioSource;
class Light;
}  // namespace hp

namespace hp::game {

// Red twice, blue twice, then dark: 12 steps, `time` steps per second.
class PoliceLights final : public Component {
  public:
    bool activeLight = true;
    float time = 20;
    Ref<AudioSource> policeAudioSource;
    std::vector<Ref<AudioClip>> policeAudioClips;
    std::vector<Ref<Light>> RedLights, BlueLights;
    float timer = 0;
    int32_t lightNum = 0;

    void update() override;
};

class RearLookAt final : public Component {
  public:
    Ref<GameObject> target;
    Vec3 position{0, 0, 0};

    void update() override;
};

// An editor marker; the game has no editor view, so it only holds its settings.
class GizmoObject final : public Component {
  public:
    Color GColor{1, 1, 1, 1};
    float GSize = 1;
};

class FPS final : public Component {
  public:
    float deltaTime = 0;
    int32_t Fontsize = 2;
    Color TextColor{1, 1, 1, 1};

    void update() override;
    void onGUI() override;
    // "16.7 ms (60 fps)"
    static std::string label(float frameSeconds);
};

}  // namespace hp::game
