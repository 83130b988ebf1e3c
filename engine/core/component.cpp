/*
 * Forwards a component's delayed calls and routines to its object's world, which does the work,
 * and reports enabling and destruction there.
 */
#include "engine/core/component.hpp"

#include "engine/core/world.hpp"

namespace hp {

Component::~Component() {
    // A slot of 0 or more means a world step list still refers to this component. One never
    // attached has no owner to tell.
    if (owner_ &&
        (listSlot_[0] >= 0 || listSlot_[1] >= 0 || listSlot_[2] >= 0 || listSlot_[3] >= 0))
        owner_->world().componentGone(*this);
}

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    // Stored even while the object is inactive; the world hears only of changes that take effect
    // now.
    enabled_ = e;
    if (owner_ && owner_->isLive() && owner_->activeInHierarchy())
        owner_->world().componentEnabledChanged(*this);
}

void Component::invoke(std::string_view op, float seconds) {
    world().invoke(*this, op, seconds);
}
void Component::cancelInvoke(std::string_view op) {
    world().cancelInvoke(*this, op);
}
bool Component::isInvoking(std::string_view op) const {
    return world().isInvoking(*this, op);
}
void Component::startRoutine(Routine routine) {
    world().startRoutine(*this, std::move(routine));
}
void Component::stopAllRoutines() {
    world().stopRoutines(*this);
}

std::string Component::describe() const {
    return (owner_ ? owner_->path() : std::string("(detached)")) + ":" + typeName();
}

}  // namespace hp
