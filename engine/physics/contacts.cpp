// Contact bookkeeping of the physics world: which collider pairs touch after a step, compared
// with the step before, and the callbacks that follow.
#include "engine/physics/contacts.hpp"

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/physics/bullet_util.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"

namespace hp {
namespace {

// A collision begins once the shapes are this close; it lasts while Bullet keeps any contact
// point for the pair (its breaking distance), so resting contacts do not flicker.
constexpr float kTouchDistance = 0.005f;
// A trigger overlap begins when the shapes interpenetrate.
constexpr float kOverlapDistance = 0.f;

// Gives the same key whichever way round the pair comes, since Bullet may report either collider
// first. The smaller handle index goes in the high half: indices 7 and 3 give 3 << 32 | 7 in both
// orders.
uint64_t pairKey(const Collider* a, const Collider* b) {
    uint64_t x = a->handleIndex(), y = b->handleIndex();
    return x < y ? (x << 32 | y) : (y << 32 | x);
}

// Velocity at a point as it was when the contact was found, before the solver resolved it.
Vec3 velocityAt(const btCollisionObject* o, const btVector3& p) {
    Rigidbody* rb = PhysicsWorld::bodyOf(o);
    const btRigidBody* body = btRigidBody::upcast(o);
    // Static objects are no btRigidBody and count as still. Kinematic bodies, and bodies with no
    // Rigidbody behind them, give Bullet's current linear velocity, without the spin term.
    if (!rb || !body || rb->isKinematic()) return body ? bt::v(body->getLinearVelocity()) : Vec3(0);
    // Linear velocity plus spin cross arm: a spin of (0, 2, 0) at an arm of (3, 0, 0) adds (0, 0,
    // -6).
    return rb->preVelocity() +
           glm::cross(rb->preAngularVelocity(), bt::v(p - body->getCenterOfMassPosition()));
}

// The root counts as below itself, so colliders directly on it are included.
bool isBelow(const GameObject& o, const GameObject& root) {
    for (const GameObject* up = &o; up; up = up->parent())
        if (up == &root) return true;
    return false;
}

}  // namespace

// Lists the pairs that cross the boundary of root's subtree, with the collider inside it always
// first. It reads what the last updateContacts left in pairs_ and runs no new test.
std::vector<PhysicsWorld::Touch> PhysicsWorld::touchesBelow(const GameObject& root) const {
    std::vector<Touch> out;
    // In pair order, so that what a caller does first does not hang on the map's history.
    std::vector<uint64_t> keys;
    for (const auto& entry : pairs_) keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    for (uint64_t key : keys) {
        const Pair& pair = pairs_.at(key);
        Collider* a = pair.a.tryGet();
        Collider* b = pair.b.tryGet();
        // A collider may have been destroyed since the last step; its pair stays in the map until
        // the next update sweeps it out.
        if (!a || !b) continue;
        const bool aBelow = isBelow(a->gameObject(), root), bBelow = isBelow(b->gameObject(), root);
        // Equal flags mean the touch is wholly inside the subtree or has nothing to do with it.
        if (aBelow == bBelow) continue;
        out.push_back(aBelow ? Touch{pair.a, pair.b, pair.trigger}
                             : Touch{pair.b, pair.a, pair.trigger});
    }
    return out;
}

// Asks Bullet directly whether two colliders are at most `distance` apart, without reading or
// changing pairs_. A collider in a compound is represented by its body's object.
bool PhysicsWorld::within(const Collider& a, const Collider& b, float distance) {
    auto objectOf = [](const Collider& c) -> btCollisionObject* {
        if (c.object_) return c.object_.get();
        return c.body_ ? c.body_->body_.get() : nullptr;
    };
    btCollisionObject* oa = objectOf(a);
    btCollisionObject* ob = objectOf(b);
    // Two parts of one body share an object, which cannot be tested against itself. An object
    // without a broadphase handle is not in the Bullet world at the moment.
    if (!oa || !ob || oa == ob || !oa->getBroadphaseHandle() || !ob->getBroadphaseHandle())
        return false;
    struct Found : btCollisionWorld::ContactResultCallback {
        bool any = false;
        btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            any = true;
            return 0;
        }
    } found;
    // Bullet's default threshold of 0 would report only touching shapes; this lets shapes with a
    // gap up to `distance` report too.
    found.m_closestDistanceThreshold = distance;
    dynamics_->contactPairTest(oa, ob, found);
    return found.any;
}

// Marks and sweeps: each pair with a contact point gets this step's stamp, new pairs raise an
// enter event, and pairs left with an older stamp are dropped. Enters therefore come before exits
// in the event list.
void PhysicsWorld::updateContacts() {
    ++stamp_;
    std::vector<Event> events;
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        // Bullet keeps a manifold while the bounding boxes overlap, so one without points is no
        // contact.
        if (points == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        const bool trigger = ((o0->getCollisionFlags() | o1->getCollisionFlags()) &
                              btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
        // Points are resolved one by one because a compound body's manifold can hold points of
        // several child colliders, told apart by the child index.
        for (int k = 0; k < points; ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            Collider* c0 = colliderOf(o0, p.m_index0);
            Collider* c1 = colliderOf(o1, p.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            uint64_t key = pairKey(c0, c1);
            auto it = pairs_.find(key);
            if (it != pairs_.end()) {
                // Any remaining point keeps a known pair alive, however far apart it is. A
                // collision that began at 0.004 survives at 0.01, a distance that could not have
                // started it.
                it->second.seen = stamp_;
                continue;
            }
            float begin = trigger ? kOverlapDistance : kTouchDistance;
            // Distance is negative when shapes penetrate. A gap of 0.004 starts a collision but
            // not a trigger overlap; -0.002 starts either.
            if (p.getDistance() > begin) continue;
            Pair pair{Ref<Collider>(c0), Ref<Collider>(c1), trigger, stamp_};
            // Stored at once, so that further points of the same pair take the branch above and no
            // second enter is raised. The first point that qualifies supplies the event's data.
            pairs_.emplace(key, pair);
            Event e;
            e.kind = trigger ? Event::triggerEnter : Event::collisionEnter;
            e.a = pair.a;
            e.b = pair.b;
            e.point = bt::v(p.getPositionWorldOnB());
            e.normal = bt::v(p.m_normalWorldOnB);
            // First object minus second, matching the normal on B, which points towards the first.
            // Both are thus from e.a's view, and deliver negates them for e.b.
            e.relVel =
                velocityAt(o0, p.getPositionWorldOnA()) - velocityAt(o1, p.getPositionWorldOnB());
            e.count = points;
            events.push_back(std::move(e));
        }
    }
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->second.seen == stamp_) {
            ++it;
            continue;
        }
        // Only triggers have an exit callback; a finished collision is just forgotten.
        if (it->second.trigger) {
            Event e;
            e.kind = Event::triggerExit;
            e.a = it->second.a;
            e.b = it->second.b;
            events.push_back(std::move(e));
        }
        it = pairs_.erase(it);
    }
    // Delivered last, once the manifolds and pairs_ have been walked, because callbacks may change
    // the world under those loops.
    if (!events.empty()) deliver(events);
}

void PhysicsWorld::deliver(const std::vector<Event>& events) {
    // Callbacks may enable, disable or destroy anything: everything is looked up again by Ref.
    auto toObjects = [](Collider& c, Ref<GameObject>* out) {
        out[0] = Ref<GameObject>(c.gameObject());
        Rigidbody* rb = c.attachedRigidbody();
        // The body's object is added only when it differs from the collider's own, or its
        // components would be called twice.
        out[1] = rb && &rb->gameObject() != &c.gameObject() ? Ref<GameObject>(rb->gameObject())
                                                            : Ref<GameObject>();
    };
    auto side = [&](const Event& e, bool flip) {
        Collider* self = (flip ? e.b : e.a).tryGet();
        Collider* other = (flip ? e.a : e.b).tryGet();
        // Checked for each side anew: if the first side's callbacks destroyed either collider, the
        // second side hears nothing.
        if (!self || !other) return;
        Ref<GameObject> objects[2];
        toObjects(*self, objects);
        Ref<Collider> otherRef(other);
        Collision col;
        if (e.kind == Event::collisionEnter) {
            col.collider = otherRef;
            col.rigidbody = Ref<Rigidbody>(other->attachedRigidbody());
            col.gameObject = Ref<GameObject>(other->gameObject());
            col.point = e.point;
            // The normal must point towards the receiver. If a falls at (0, -3, 0) onto a static
            // b, a gets that velocity and b gets (0, 3, 0).
            col.normal = flip ? -e.normal : e.normal;
            col.relativeVelocity = flip ? -e.relVel : e.relVel;
            col.contactCount = e.count;
        }
        for (auto& ref : objects) {
            GameObject* g = ref.tryGet();
            if (!g || !g->activeInHierarchy()) continue;
            // A copy of the list, since a callback may add or remove components and invalidate a
            // loop over the original.
            std::vector<Ref<Component>> comps;
            for (auto& c : g->components()) comps.emplace_back(c.get());
            for (auto& cref : comps) {
                Component* c = cref.tryGet();
                Collider* o = otherRef.tryGet();
                // Repeated before each call, as the previous component's callback may have
                // destroyed this one or the other collider, or deactivated the object.
                if (!c || !o || !g->activeInHierarchy()) continue;
                switch (e.kind) {
                    case Event::triggerEnter:
                        world_.guard(c, "onTriggerEnter", [&] { c->onTriggerEnter(*o); });
                        break;
                    case Event::triggerExit:
                        world_.guard(c, "onTriggerExit", [&] { c->onTriggerExit(*o); });
                        break;
                    case Event::collisionEnter:
                        world_.guard(c, "onCollisionEnter", [&] { c->onCollisionEnter(col); });
                        break;
                }
            }
        }
    };
    for (const Event& e : events) {
        side(e, false);
        side(e, true);
    }
}

}  // namespace hp
