#pragma once
// Small hand-built physics scenes for the physics and vehicle tests.
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/wheel_collider.hpp"

namespace hp::test {

// Counts contact callbacks on its object, by kind and by the other collider's object name.
class ContactLog : public Component {
  public:
    std::vector<std::string> enters, exits, collisions;
    std::vector<Collision> hits;
    void onTriggerEnter(Collider& c) override { enters.push_back(c.gameObject().name()); }
    void onTriggerExit(Collider& c) override { exits.push_back(c.gameObject().name()); }
    void onCollisionEnter(Collision& c) override {
        collisions.push_back(c.gameObject->name());
        hits.push_back(c);
    }
};

struct PhysicsScene {
    World world;
    static constexpr float kStep = 0.02f;

    PhysicsWorld& physics() { return PhysicsWorld::of(world); }

    GameObject& object(const std::string& name, Vec3 pos = Vec3(0), GameObject* parent = nullptr) {
        GameObject& o = world.createObject(name, parent);
        o.transform().setLocalPosition(pos);
        return o;
    }
    // A static slab whose top face is at y.
    GameObject& ground(float y = 0, float size = 400) {
        GameObject& g = object("Ground", Vec3(0, y - 0.5f, 0));
        g.addComponent<BoxCollider>().setSize(Vec3(size, 1, size));
        return g;
    }
    GameObject& box(const std::string& name, Vec3 pos, Vec3 size = Vec3(1), float mass = 1) {
        GameObject& o = object(name, pos);
        o.addComponent<BoxCollider>().setSize(size);
        o.addComponent<Rigidbody>().setMass(mass);
        return o;
    }
    // A car-like body: a box hull and four wheel colliders on children (front left, front
    // right, rear left, rear right). At rest the ground is about 0.3 above the object's origin,
    // the hull's bottom 0.35 above the ground and the centre of mass 0.45.
    struct Rig {
        GameObject* root;
        Rigidbody* body;
        WheelCollider* wheels[4];
    };
    Rig car(const std::string& name, Vec3 pos, float mass = 1200, float radius = 0.35f) {
        GameObject& root = object(name, pos);
        auto& hull = root.addComponent<BoxCollider>();
        hull.setSize(Vec3(1.8f, 0.6f, 4.f));
        hull.setCenter(Vec3(0, 0.95f, 0));
        Rig r{&root, &root.addComponent<Rigidbody>(), {}};
        r.body->setMass(mass);
        r.body->setCenterOfMass(Vec3(0, 0.75f, 0));
        const Vec3 at[4] = {
            {-0.8f, 0.7f, 1.3f}, {0.8f, 0.7f, 1.3f}, {-0.8f, 0.7f, -1.3f}, {0.8f, 0.7f, -1.3f}};
        const char* names[4] = {"FL", "FR", "RL", "RR"};
        for (int i = 0; i < 4; ++i) {
            GameObject& w = object(names[i], at[i], &root);
            r.wheels[i] = &w.addComponent<WheelCollider>();
            r.wheels[i]->setRadius(radius);
            r.wheels[i]->setSuspensionDistance(0.3f);
        }
        return r;
    }

    // One fixed step per frame: frames of exactly the fixed step.
    void steps(int n) {
        for (int i = 0; i < n; ++i) world.frame(kStep);
    }
    void seconds(float s) { steps(static_cast<int>(s / kStep + 0.5f)); }
};

}  // namespace hp::test
