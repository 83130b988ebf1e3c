#pragma once
// Hit counters of the parking modes: the player's vehicle may strike obstacles ("Hurdles",
// by collision) and barriers ("barrier", by trigger) three times, each with sound, vibration,
// hit effect and flashing; the fourth strike freezes the vehicle and fails the level 3 s later.
// Fail (car parking) and UnCompleteBikeParking (bike parking) differ by a row of HitRules.
//
// One touch is one hit: a touch is the contact of any collider of the vehicle (the component's
// object and everything below it, the rider too) with one struck object. It counts when it
// begins and again only once the vehicle has been more than clearance away from that object
// for sameTouchSeconds, so a scrape along a wall, or a push against it that bounces and
// flickers, counts once.
#include <cstdint>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/media/renderer.hpp"
#include "game/foundation/modes.hpp"

namespace hp::game {

class LevelUiController;

struct HitRules {
    Mode mode;
    bool playsHitSound;
    // Vehicle part hidden by the failure show, as a child path from the component's object.
    int partChild;
    int partGrandchild;  // -1: one level only
    // The body to freeze may sit on an ancestor.
    bool bodyFromAncestors;
};

class HitCounter : public Component {
  public:
    static constexpr int freeHits = 3;
    static constexpr float flashPeriod = 0.5f;
    static constexpr float hitEffectSeconds = 1.5f;
    static constexpr float barrierStopSeconds = 3;
    static constexpr float failureDelay = 3;
    static constexpr float sameTouchSeconds = 0.3f;
    static constexpr float clearance = 0.25f;

    std::vector<Ref<Material>> override_material;  // the hit look
    int32_t starscount = 0;                        // hits taken so far
    Ref<GameObject> barrier;                       // last barrier stopped
    Ref<GameObject> hurdles;                       // last object struck; flashing acts on it
    std::vector<Ref<Material>> orignal_material;   // its look at the moment of the hit
    Ref<GameObject> hit_effects;
    Ref<GameObject> fail_effects;

    void onCollisionEnter(Collision& c) override;
    void onTriggerEnter(Collider& other) override;
    // Keeps the touches going on, and starts those of colliders below the vehicle's own
    // object (the rider's body), whose contacts are raised on them and not here.
    void fixedUpdate() override;

    void wait();
    void failure();
    void swap_material();
    void swap_material2();
    void hiteffectsfalse();

  protected:
    explicit HitCounter(const HitRules& rules) : rules_(rules) {}
    virtual LevelUiController& levelUi() const = 0;
    // After a hit that does not fail, with the hits counted before it.
    virtual void showHits(int32_t) {}

  private:
    struct Touch {
        Ref<GameObject> struck;
        double lastContact;
        Ref<Collider> own, other;  // the last pair in contact, when known
    };
    // A contact with a struck object: a hit unless it continues a touch.
    Touch& touch(GameObject& struck, bool isBarrier);
    void hit(GameObject& struck, bool isBarrier);
    void failureShow();
    const HitRules& rules_;
    std::vector<Touch> touches_;
};

// A mode's hit counter, telling the mode's UI controller of the failure.
template <class Self, Mode M>
class HitCounterFor : public HitCounter {
  public:
    static inline Ref<Self> instance;
    void awake() override;

  protected:
    HitCounterFor();
    LevelUiController& levelUi() const override;
};

class Fail final : public HitCounterFor<Fail, Mode::carParking> {};

class UnCompleteBikeParking final : public HitCounterFor<UnCompleteBikeParking, Mode::bikeParking> {
  public:
    std::vector<Ref<GameObject>> image_stars;  // the hit display

    // Hides stars 0 to i.
    void stars(int32_t i);

  protected:
    void showHits(int32_t taken) override { stars(taken); }
};

}  // namespace hp::game
