/*
 * Turns contact with an object tagged Player into a level failure, reported at once to one fixed
 * mode's UI controller together with its cause.
 */
#include "game/flow/fail_volumes.hpp"

#include "engine/physics/collider.hpp"
#include "engine/physics/contacts.hpp"
#include "engine/reflect/registry.hpp"
#include "game/flow/parking_ui_controllers.hpp"
#include "game/flow/transport_ui_controllers.hpp"

namespace hp::game {

void fail_offroads::onTriggerEnter(Collider& other) {
    if (other.compareTag("Player"))
        UiChecker_Offroad::instance->failBecause(FailCause::forbiddenArea);
}

void Fail_In_Water::onCollisionEnter(Collision& c) {
    // The collision may carry no object, so the reference is tested before its tag.
    const GameObject* other = c.gameObject.tryGet();
    if (other && other->compareTag("Player")) UIcONTROL160::instance->failBecause(FailCause::water);
}

}  // namespace hp::game

using namespace hp::game;

HP_REGISTER(fail_offroads);
HP_REGISTER(Fail_In_Water);
HP_REGISTER(MyTriggerScript);
