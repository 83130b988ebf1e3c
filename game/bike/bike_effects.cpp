/*
 * Drives small effects that share no state: a flasher that steps two groups of lamps along with a
 * siren, a component that turns its object by the offset between two local positions, and a
 * smoothed frame-time label. The flasher depends on the order of its steps, because some of them
 * only keep what an earlier step set.
 */
#include "game/bike/bike_effects.hpp"

#include <fmt/format.h>

#include <cmath>

#include "engine/core/random.hpp"
#include "engine/core/world.hpp"
#include "engine/media/audio.hpp"
#include "engine/media/light.hpp"
#include "engine/platform/application.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/ui/gui_labels.hpp"

namespace hp::game {

namespace {
void switchAll(const std::vector<Ref<Light>>& lights, bool on) {
    for (const Ref<Light>& l : lights)
        if (Light* light = l.tryGet()) light->setEnabled(on);
}
}  // namespace

void PoliceLights::update() {
    AudioSource* siren = policeAudioSource.tryGet();
    if (!activeLight) {
        // The mute flag makes this run once for each switching off. The clip picked now is the one
        // in place when the lights next come on.
        if (siren && !siren->mute) {
            if (!policeAudioClips.empty()) {
                const int pick =
                    world().random().range(0, static_cast<int>(policeAudioClips.size()));
                siren->clip = policeAudioClips[static_cast<size_t>(pick)];
            }
            siren->mute = true;
        }
        switchAll(RedLights, false);
        switchAll(BlueLights, false);
        return;
    }
    // Falls from 1 to 0 at `time` per second, so the default of 20 gives a step about every 0.05
    // s. A frame advances one step at most, however long it is.
    timer = moveTowards(timer, 0, world().time().deltaTime * time);
    if (timer == 0) {
        timer = 1;
        lightNum = lightNum >= 12 ? 1 : lightNum + 1;
    }
    if (siren) {
        siren->mute = false;
        if (!siren->isPlaying() && siren->clip.alive()) siren->Play();
    }
    switch (lightNum) {
        case 1:
        case 3:
            switchAll(RedLights, true);
            switchAll(BlueLights, false);
            break;
        case 5:
        case 7:
            switchAll(BlueLights, true);
            switchAll(RedLights, false);
            break;
        case 2:
        case 4:
        case 6:
        case 8:
            switchAll(RedLights, false);
            switchAll(BlueLights, false);
            break;
        // Steps 9 to 12 change nothing, so the darkness set by step 8 lasts: about 0.2 s at the
        // default rate.
        default:
            break;
    }
}

void RearLookAt::update() {
    GameObject* t = target.tryGet();
    if (!t) return;
    // Points from the target towards this object, shifted by `position`, so the object's forward
    // axis faces away from the target when the shift is zero.
    const Vec3 dir = position + (transform().localPosition() - t->transform().localPosition());
    // A direction of no length can't be normalized; the last rotation is kept.
    if (glm::length(dir) < 1e-6f) return;
    transform().setLocalRotation(glm::quatLookAtLH(glm::normalize(dir), Vec3(0, 1, 0)));
}

std::string FPS::label(float frameSeconds) {
    return fmt::format("{:.1f} ms ({:.0f} fps)", frameSeconds * 1000.f, 1.f / frameSeconds);
}

void FPS::update() {
    // Moves a tenth of the way to the newest frame: after a steady 16 ms, one frame of 26 ms shows
    // as 17. Unscaled time keeps the reading right when game time is slowed or paused.
    deltaTime += (world().time().unscaledDeltaTime - deltaTime) * 0.1f;
}

void FPS::onGUI() {
    const int w = world().screen().width();
    const int h = world().screen().height();
    // Sizes scale with the screen height in whole pixels: at 1080 the strip is 72 high, and so is
    // the text with Fontsize 2.
    GuiLabels::label(world(), Rect{0, 0, static_cast<float>(w), static_cast<float>(2 * h / 30)},
                     label(deltaTime), Fontsize * h / 30, TextColor);
}

}  // namespace hp::game

using hp::game::FPS;
using hp::game::GizmoObject;
using hp::game::PoliceLights;
using hp::game::RearLookAt;

HP_REGISTER(PoliceLights)
    .field("activeLight", &PoliceLights::activeLight)
    .field("time", &PoliceLights::time)
    .field("policeAudioSource", &PoliceLights::policeAudioSource)
    .field("policeAudioClips", &PoliceLights::policeAudioClips)
    .field("RedLights", &PoliceLights::RedLights)
    .field("BlueLights", &PoliceLights::BlueLights)
    .field("timer", &PoliceLights::timer)
    .field("lightNum", &PoliceLights::lightNum);

HP_REGISTER(RearLookAt)
    .field("target", &RearLookAt::target)
    .field("position", &RearLookAt::position);

HP_REGISTER(GizmoObject).field("GColor", &GizmoObject::GColor).field("GSize", &GizmoObject::GSize);

HP_REGISTER(FPS)
    .field("deltaTime", &FPS::deltaTime)
    .field("Fontsize", &FPS::Fontsize)
    .field("TextColor", &FPS::TextColor);
