// A car sets its wheels' friction curves from the preset's grip and the handbrake, and keeps
// them so: after any change the next step leaves every wheel with the car's curves.
#include <gtest/gtest.h>

#include <functional>

#include "vehicle_test_scene.hpp"

namespace hp {
namespace {

using test::VehicleScene;

// Applies one change to a running car, steps it, and compares the friction curves of its four
// wheels with values worked out from the curves they had at the start. Each case names the change,
// the preset that should hold afterwards and whether the handbrake is on. A new scene is built for
// each case, so changes do not add up.
struct Case {
    const char* what;
    std::function<void(VehicleScene&, VehicleScene::Car&)> apply;
    DrivingPreset preset;
    bool handbrake;
};

TEST(CarGripTest, WheelsCarryTheCarsCurvesAfterEveryChange) {
    const HandlingProfile fun = DrivingSettings::profile(DrivingPreset::fun);
    const Case cases[] = {
        {"nothing", [](VehicleScene&, VehicleScene::Car&) {}, DrivingPreset::simulator, false},
        {"preset switched",
         [](VehicleScene& s, VehicleScene::Car&) { s.setPreset(DrivingPreset::fun); },
         DrivingPreset::fun, false},
        {"handbrake pulled",
         [](VehicleScene& s, VehicleScene::Car&) { s.world.input().setButton("Jump", true); },
         DrivingPreset::simulator, true},
        {"a curve set from outside",
         [](VehicleScene&, VehicleScene::Car& c) {
             WheelFrictionCurve f = c.rig.wheels[1]->forwardFriction();
             f.stiffness = 3;
             // Changes wheel 1 forwards and wheel 3 sideways, so both curves have to be restored,
             // and on different wheels.
             c.rig.wheels[1]->setForwardFriction(f);
             WheelFrictionCurve s = c.rig.wheels[3]->sidewaysFriction();
             s.extremumValue = 0.2f;
             c.rig.wheels[3]->setSidewaysFriction(s);
         },
         DrivingPreset::simulator, false},
        {"a wheel slot given another wheel, its curves set as often as the old one's",
         [](VehicleScene& s, VehicleScene::Car& c) {
             WheelCollider& old = *c.rig.wheels[0];
             WheelFrictionCurve f = old.forwardFriction();
             f.stiffness = 4;
             old.setForwardFriction(f);
             s.steps(1);  // the car puts its own curve back: two changes
             GameObject& o = s.object("Spare", Vec3(-0.8f, 0.7f, 1.3f), c.rig.root);
             WheelCollider& spare = o.addComponent<WheelCollider>();
             f.stiffness = 5;
             spare.setForwardFriction(f);
             // Set twice so that the spare's change count equals the old wheel's. The count alone
             // then cannot show that the slot holds another wheel with a stiffness of 5.
             spare.setForwardFriction(f);
             ASSERT_EQ(spare.frictionChanges(), old.frictionChanges());
             old.setEnabled(false);
             c.controller->frontLeftWheel = &spare;
             // The checks read the wheels from the rig, so it must point to the spare as the
             // controller does.
             c.rig.wheels[0] = &spare;
         },
         DrivingPreset::simulator, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        VehicleScene s;
        s.ground();
        s.setPreset(DrivingPreset::simulator);
        VehicleScene::Car car = s.makeCar("Car");
        // Read before the steps below, as the base that the expected grip is multiplied onto.
        // Wheel 0 stands for all four, so they must start with equal curves.
        const WheelFrictionCurve baseF = car.rig.wheels[0]->forwardFriction();
        const WheelFrictionCurve baseS = car.rig.wheels[0]->sidewaysFriction();
        // Lets the car set its own curves first, so that the change meets a car already running.
        s.steps(3);
        k.apply(s, car);
        s.steps(2);
        const HandlingProfile p = k.preset == DrivingPreset::fun ? fun : HandlingProfile{};
        for (int i = 0; i < 4; ++i) {
            const WheelCollider& w = *car.rig.wheels[i];
            // The handbrake lowers only the sideways grip, and only on wheels 2 and 3.
            const float slide = i >= 2 && k.handbrake ? 0.6f : 1.f;
            EXPECT_EQ(w.forwardFriction().stiffness, baseF.stiffness * p.forwardGrip) << i;
            EXPECT_EQ(w.forwardFriction().extremumValue, baseF.extremumValue) << i;
            // The comparison is exact, and grouping the factors differently could change the last
            // bit of the float.
            EXPECT_EQ(w.sidewaysFriction().stiffness, baseS.stiffness * (p.sidewaysGrip * slide))
                << i;
            EXPECT_EQ(w.sidewaysFriction().extremumValue, baseS.extremumValue) << i;
        }
    }
}

}  // namespace
}  // namespace hp
