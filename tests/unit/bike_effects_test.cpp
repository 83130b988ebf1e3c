// The motorbike's camera dials and views, skid-mark ribbons and police lights, on small
// hand-built objects.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/world.hpp"
#include "engine/media/camera.hpp"
#include "engine/media/light.hpp"
#include "engine/media/mesh.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/input.hpp"
#include "engine/ui/text.hpp"
#include "game/bike/bike_camera.hpp"
#include "game/bike/bike_effects.hpp"
#include "game/bike/bike_handler.hpp"
#include "game/bike/skidmarks.hpp"

namespace hp::test {
namespace {

using namespace hp::game;

// A camera following an object that carries a controller nobody steps (no wheels to drive).
struct CameraRig {
    // Declared first because the references below point into it; members are built in this order
    // and destroyed in reverse.
    World world;
    GameObject& bikeObject = world.createObject("Bike");
    BikeHandler& bike = bikeObject.addComponent<BikeHandler>();
    GameObject& camObject = world.createObject("Cam");
    Camera& camera = camObject.addComponent<Camera>();
    GameObject& gearObject = world.createObject("Gear");
    Text& gear = gearObject.addComponent<Text>();
    BikeCamera* cam = nullptr;

    CameraRig() {
        bike.setEnabled(false);
        // The object stays inactive while the camera component is added and filled in, so its
        // start sees the target, the gear text and both views. Added to an active object, it could
        // start before they are set.
        camObject.setActive(false);
        cam = &camObject.addComponent<BikeCamera>();
        cam->target = &bikeObject;
        cam->BikeUI.GearText = &gear;
        for (const char* v : {"View A", "View B"})
            bike.bikeSetting.cameraSwitchView.emplace_back(&world.createObject(v));
        camObject.setActive(true);
        // One frame lets the component start, which is when it takes the list of views from the
        // bike.
        world.frame(0.001f);
    }
    // One frame at the bike's current speed.
    void frame() { world.frame(0.001f); }
};

TEST(BikeCameraView, FieldOfViewWidensWithSpeed) {
    CameraRig rig;
    // The three points fit 60 plus a tenth of the speed, capped at 90: 150 gives 75, and 400 would
    // give 100 but stays at 90.
    for (auto [speed, fov] : {std::pair{0.f, 60.f}, {150.f, 75.f}, {400.f, 90.f}}) {
        rig.bike.speed = speed;
        rig.frame();
        EXPECT_FLOAT_EQ(rig.camera.fieldOfView, fov) << speed;
    }
}

// The body and the camera are found once and looked up again when the target changes or the
// one found is gone.
TEST(BikeCameraView, FollowsTheTargetsBodyAndFindsItsCameraAgain) {
    CameraRig rig;
    EXPECT_EQ(rig.cam->myRigidbody.tryGet(), nullptr);
    Rigidbody& first = rig.bikeObject.addComponent<Rigidbody>();
    GameObject& other = rig.world.createObject("Other bike");
    Rigidbody& second = other.addComponent<Rigidbody>();
    Rigidbody* third = nullptr;
    // The expected body is a function rather than a pointer because third is still null when the
    // table is built and gets its value only when its own step runs.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::function<Rigidbody*()> expected;
    };
    // The order matters, since each step starts from what the one before left behind. The first
    // changes nothing because its body was added above, after the rig's first frame had found
    // none.
    const Step steps[] = {
        {"body added", [] {}, [&] { return &first; }},
        {"target changed", [&] { rig.cam->target = &other; }, [&] { return &second; }},
        {"body destroyed", [&] { rig.world.destroy(second); }, [] { return nullptr; }},
        {"new body", [&] { third = &other.addComponent<Rigidbody>(); }, [&] { return third; }},
        {"back to the first", [&] { rig.cam->target = &rig.bikeObject; }, [&] { return &first; }},
    };
    for (const Step& st : steps) {
        st.change();
        rig.frame();
        rig.frame();  // a destroy lands at the end of the frame
        EXPECT_EQ(rig.cam->myRigidbody.tryGet(), st.expected()) << st.what;
    }

    // The frame after this carries out the destroy, so the camera object is without a camera until
    // the replacement is added. The speed of 150 then has to show up as 75 on the new one.
    rig.world.destroy(rig.camera);
    rig.frame();
    Camera& replacement = rig.camObject.addComponent<Camera>();
    rig.bike.speed = 150;
    rig.frame();
    EXPECT_FLOAT_EQ(replacement.fieldOfView, 75.f);
}

TEST(BikeCameraView, ThreeCPressesWithTwoViewpointsReturnToTheFollowView) {
    CameraRig rig;
    ASSERT_EQ(rig.cam->cameraSwitchView.size(), 2u);  // taken from the bike at start
    // Two viewpoints and the follow view make three states, with 0 for the follow view, so the
    // third press wraps from 2 back to 0.
    const int expected[] = {1, 2, 0};
    for (int want : expected) {
        rig.world.input().pressKey("c");
        rig.frame();
        EXPECT_EQ(rig.cam->Switch, want);
    }
}

TEST(BikeCameraDials, GearTextAndRevNeedle) {
    CameraRig rig;
    // In automatic, N comes from being nearly at rest: gear 2 at speed 0.5 shows N. In manual it
    // comes from NeutralGear, so gear 4 at speed 0 still shows 4. Otherwise gear 0 shows R. White
    // marks neutral, red reverse and green a forward gear.
    const struct {
        bool automatic;
        int gear;
        bool neutral;
        float speed;
        const char* text;
        Color color;
    } table[] = {
        {true, 2, false, 0.5f, "N", {1, 1, 1, 1}}, {true, 0, false, 20, "R", {1, 0, 0, 1}},
        {true, 3, false, 20, "3", {0, 1, 0, 1}},   {false, 0, true, 20, "N", {1, 1, 1, 1}},
        {false, 0, false, 0, "R", {1, 0, 0, 1}},   {false, 4, false, 0, "4", {0, 1, 0, 1}},
    };
    for (const auto& t : table) {
        rig.bike.bikeSetting.automaticGear = t.automatic;
        rig.bike.currentGear = t.gear;
        rig.bike.NeutralGear = t.neutral;
        rig.bike.speed = t.speed;
        rig.cam->ShowBikeUI();
        EXPECT_EQ(rig.gear.text, t.text) << t.gear << " at " << t.speed;
        EXPECT_EQ(rig.gear.color, t.color) << t.gear << " at " << t.speed;
    }
    // The needle angle is the engine speed divided by 20, less 175: 700 gives 35 - 175 = -140 and
    // 5200 gives 260 - 175 = 85.
    for (auto [rpm, angle] : {std::pair{700.f, -140.f}, {5200.f, 85.f}, {0.f, -175.f}}) {
        rig.bike.motorRPM = rpm;
        rig.cam->ShowBikeUI();
        EXPECT_FLOAT_EQ(rig.cam->thisAngle, angle) << rpm;
    }
}

TEST(BikeCameraControls, TouchHooksAndPoliceSwitch) {
    CameraRig rig;
    // These hooks write straight into the bike's control fields, so the values can be checked
    // without running a frame.
    rig.cam->BikeAccelForward(1);
    rig.cam->BikeAccelBack(-0.5f);
    rig.cam->BikeSteer(-1);
    rig.cam->BikeHandBrake(true);
    rig.cam->BikeShift(true);
    EXPECT_EQ(rig.bike.accelFwd, 1);
    EXPECT_EQ(rig.bike.accelBack, -0.5f);
    EXPECT_EQ(rig.bike.steerAmount, -1);
    EXPECT_TRUE(rig.bike.brake);
    EXPECT_TRUE(rig.bike.shift);
    // No police lights on this bike: nothing changes, not even the switch value.
    rig.cam->PoliceLightSwitch();
    EXPECT_EQ(rig.cam->PLValue, 0);
    // Added after a press that found no lights, so the next press has to look for the component
    // again.
    auto& lights = rig.bikeObject.addComponent<PoliceLights>();
    rig.cam->PoliceLightSwitch();
    EXPECT_EQ(rig.cam->PLValue, 1);
    EXPECT_TRUE(lights.activeLight);
    rig.cam->PoliceLightSwitch();
    EXPECT_FALSE(lights.activeLight);
}

struct SkidRig {
    World world;
    GameObject& object = world.createObject("Skidmarks");
    MeshFilter& filter = object.addComponent<MeshFilter>();
    Skidmarks& marks = object.addComponent<Skidmarks>();
};

TEST(BikeSkidmarks, IntensityIsClampedAndNegativeIsRefused) {
    SkidRig rig;
    // A last index of -1 means there is no section to continue, so this one begins a ribbon. The
    // call returns the index of the new section.
    const int32_t first = rig.marks.AddSkidMark(Vec3(0), Vec3(0, 1, 0), 1.7f, -1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(rig.marks.skidmarks[0].intensity, 1);
    // A refused mark returns -1 and stores nothing. A caller that passes the result on as its next
    // last index therefore starts a new ribbon instead of bridging the gap.
    EXPECT_EQ(rig.marks.AddSkidMark(Vec3(1, 0, 0), Vec3(0, 1, 0), -0.1f, first), -1);
    EXPECT_EQ(rig.marks.numMarks, 1);
    // A continued section lays both edges half the width either side of the ribbon.
    const int32_t second = rig.marks.AddSkidMark(Vec3(0, 0, 1), Vec3(0, 1, 0), 0.5f, first);
    const markSection& s = rig.marks.skidmarks[static_cast<size_t>(second)];
    EXPECT_NEAR(glm::length(s.posl - s.posr), rig.marks.markWidth, 1e-5f);
    // The point was given at height 0, so the stored height is just the lift that keeps the ribbon
    // above the ground.
    EXPECT_NEAR(s.pos.y, rig.marks.groundOffset, 1e-6f);
}

TEST(BikeSkidmarks, TheRingDropsRibbonsWhosePredecessorWasOverwritten) {
    SkidRig rig;
    int32_t last = -1;
    // Each call is handed the index the previous one returned, which makes a single unbroken
    // ribbon. With nothing overwritten, 1030 sections would give 1029 quads; the seven that are
    // missing belong to sections 1 to 7.
    for (int i = 0; i < 1030; ++i)
        last = rig.marks.AddSkidMark(Vec3(0, 0, 0.1f * static_cast<float>(i)), Vec3(0, 1, 0), 0.5f,
                                     last);
    rig.world.frame(0.016f);  // the late step rebuilds the mesh
    const Mesh* mesh = rig.filter.sharedMesh() ? rig.filter.sharedMesh() : &rig.filter.ownMesh();
    // Sections 8 .. 1029 continue a predecessor above 6: 1022 quads of 4 vertices.
    EXPECT_EQ(mesh->positions().size(), 1022u * 4);
    // Each quad is two triangles, hence six indices for its four vertices.
    EXPECT_EQ(mesh->indices().size(), 1022u * 6);
    // The mark's intensity reaches the mesh as vertex alpha.
    EXPECT_FLOAT_EQ(mesh->colors()[0].a, 0.5f);
    // Rebuilding clears the flag that a new mark had set.
    EXPECT_FALSE(rig.marks.updated);
}

TEST(BikePoliceLights, RedTwiceBlueTwiceThenDark) {
    World world;
    GameObject& o = world.createObject("Police");
    Light& red = world.createObject("Red").addComponent<Light>();
    Light& blue = world.createObject("Blue").addComponent<Light>();
    auto& lights = o.addComponent<PoliceLights>();
    lights.RedLights = {&red};
    lights.BlueLights = {&blue};
    // One flash step (0.05 s at 20 steps a second) per frame: R . R . B . B . then dark.
    const char* expected = "R.R.B.B.....R.";
    // Each character is the state after one frame. The pattern repeats after 12 steps, or 0.6 s:
    // red at steps 1 and 3, blue at 5 and 7, dark from 8 to 12, and red again at 13.
    for (const char* c = expected; *c; ++c) {
        // The frame is exactly one flash step long; a longer one could skip states and no longer
        // line up with the string.
        world.frame(0.05f);
        const std::string state = red.enabled() ? "R" : blue.enabled() ? "B" : ".";
        EXPECT_EQ(state, std::string(1, *c)) << "step " << (c - expected) + 1;
    }
}

}  // namespace
}  // namespace hp::test
