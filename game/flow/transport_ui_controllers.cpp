#include "game/flow/transport_ui_controllers.hpp"

#include <array>

#include "engine/core/checked.hpp"
#include "engine/core/world.hpp"
#include "engine/media/audio.hpp"
#include "engine/reflect/registry.hpp"
#include "engine/ui/text.hpp"
#include "engine/vehicle/car_controller.hpp"
#include "engine/vehicle/follow_camera.hpp"
#include "engine/vehicle/vehicle_manager.hpp"
#include "game/foundation/camrotate.hpp"
#include "game/foundation/current_instance.hpp"
#include "game/foundation/vehicle_parts.hpp"
#include "game/level/game_control_160.hpp"
#include "game/level/game_controler_bike.hpp"

namespace hp::game {

namespace {

constexpr auto S = PresetChoice::simulator;
constexpr auto F = PresetChoice::fun;
constexpr auto K = PresetChoice::keep;

// Driving preset by level index. Bike transport never sets fun: outside its simulator levels
// the preset stays what an earlier scene left.
constexpr std::array<PresetChoice, 20> carTransportPresets{F, S, F, S, F, F, F, S, F, F,
                                                           S, F, F, F, S, F, S, F, S, S};
constexpr std::array<PresetChoice, 20> bikeTransportPresets{K, S, K, S, K, K, K, S, K, K,
                                                            S, K, K, K, S, K, S, S, S, S};

constexpr LevelUiRules carTransportRules{
    .mode = Mode::carTransport,
    .nextLevelGuard = 19,
    .loopsLevels = false,
    .endResetsKeyOf = Mode::bikeTransport,
    .endLoadsSceneOf = Mode::carParking,
    .pauseHidesControls = true,
    .failHidesLevel = false,
    .presetByLevel = carTransportPresets,
    .presetOtherwise = PresetChoice::keep,
    .startEffectSeconds = 0,
    .startEffectEnd = {},
};

constexpr LevelUiRules bikeTransportRules{
    .mode = Mode::bikeTransport,
    .nextLevelGuard = 19,
    .loopsLevels = false,
    .endResetsKeyOf = Mode::carParking,
    .endLoadsSceneOf = Mode::bikeParking,
    .pauseHidesControls = false,
    .failHidesLevel = true,
    .presetByLevel = bikeTransportPresets,
    .presetOtherwise = PresetChoice::keep,
    .startEffectSeconds = 0,
    .startEffectEnd = {},
};

constexpr float finishingSeconds = 5;  // the camera circles the car before the panel shows
constexpr int32_t firstLevelWithoutSiren = 5;
// Motorbike parts pause hides, under the bike's first child: the early levels' bikes differ.
constexpr int32_t firstLaterBikeLevel = 5;
constexpr int earlyBikePart = parts::earlyBikeHidden;
constexpr int laterBikePart = parts::bikeHidden;

}  // namespace

// ---- UIcONTROL160 ----

UIcONTROL160::UIcONTROL160() : LevelUiFor(carTransportRules, LevelIndex) {}

void UIcONTROL160::afterCreated() {
    const int pick = world().random().range(0, 3);
    AudioSounds->clip = HP_AT(AudioSrc, pick);
    AudioSounds->Play();
}

void UIcONTROL160::showVehiclePart(bool shown) {
    // During level 6's fly-over no car is chosen yet: the follow camera has not run in this
    // scene, so there is no car part to hide.
    const FollowCamera* follow = FollowCamera::instance.tryGet();
    if (!follow || !follow->target.tryGet()) return;
    showFollowedCarPart(shown);
}

// The camera circles the car that finished; the panel comes a few seconds later.
void UIcONTROL160::completeLevel() {
    required(cam->getComponent<FollowCamera>(), "FollowCamera on cam").setEnabled(false);
    camrotate& orbit = required(cam->getComponent<camrotate>(), "camrotate on cam");
    orbit.setEnabled(true);
    orbit.Target = Ref<GameObject>(VehicleManager::instance->activePlayerVehicle->gameObject());
    drivingControls().setActive(false);
    FinalParticles->setActive(true);
    invoke("AfterComplete", finishingSeconds);
}

void UIcONTROL160::AfterComplete() {
    CompletePannel->setActive(true);
    levelGroup(LevelIndex).setActive(false);
    setTimeScale(0);
}

void UIcONTROL160::TutorailStart() {
    Tutorial->setActive(true);
}

// ---- UiCheckerBike ----

UiCheckerBike::UiCheckerBike() : LevelUiFor(bikeTransportRules, LevelIndexBike) {}

void UiCheckerBike::beforePreset() {
    siren();
}

void UiCheckerBike::siren() {
    policesiren->setActive(LevelIndexBike < firstLevelWithoutSiren);
}

void UiCheckerBike::TutorailStart() {
    Tutorial->setActive(true);
}

// The motorbike camera belongs to the motorbike subsystem; its `target` field is reached by
// name, as the scene binds it.
GameObject& UiCheckerBike::followedMotorbike() {
    GameObject& holder = *GameControlerBike::instance->BikeCamera;
    Component& bikeCamera =
        required(holder.getComponent("BikeCamera"), "BikeCamera component on BikeCamera");
    const FieldInfo& target =
        required(bikeCamera.classInfo() ? bikeCamera.classInfo()->field("target") : nullptr,
                 "BikeCamera.target");
    const Value v = target.get(bikeCamera);
    const ObjectRef* ref = v.as<ObjectRef>();
    Object* o = ref ? ref->ref.tryGet() : nullptr;
    if (auto* c = dynamic_cast<Component*>(o)) return c->gameObject();
    return required(dynamic_cast<GameObject*>(o), "BikeCamera.target");
}

void UiCheckerBike::showVehiclePart(bool shown) {
    if (cam->activeInHierarchy()) {
        const int part = LevelIndexBike < firstLaterBikeLevel ? earlyBikePart : laterBikePart;
        followedMotorbike().child(parts::bikeFirst).child(part).setActive(shown);
    } else if (followcam->activeInHierarchy()) {
        showFollowedCarPart(shown);
    }
}

}  // namespace hp::game

using hp::game::UiCheckerBike;
using hp::game::UIcONTROL160;

HP_REGISTER(UIcONTROL160)
    .inherits<hp::game::LevelUiController>()
    .field("LevelIndex", &UIcONTROL160::LevelIndex)
    .field("Tutorial", &UIcONTROL160::Tutorial)
    .field("Container", &UIcONTROL160::Container)
    .field("FinalParticles", &UIcONTROL160::FinalParticles)
    .field("AudioSrc", &UIcONTROL160::AudioSrc)
    .field("AudioSounds", &UIcONTROL160::AudioSounds)
    .op("AfterComplete", &UIcONTROL160::AfterComplete)
    .op("TutorailStart", &UIcONTROL160::TutorailStart)
    .instance(&UIcONTROL160::instance)
    // The car-transport level setup reads the level index in its own creation step.
    .order(-100);

HP_REGISTER(UiCheckerBike)
    .inherits<hp::game::LevelUiController>()
    .field("LevelIndexBike", &UiCheckerBike::LevelIndexBike)
    .field("Tutorial", &UiCheckerBike::Tutorial)
    .field("policesiren", &UiCheckerBike::policesiren)
    .field("followcam", &UiCheckerBike::followcam)
    .op("siren", &UiCheckerBike::siren)
    .op("TutorailStart", &UiCheckerBike::TutorailStart)
    .instance(&UiCheckerBike::instance);
