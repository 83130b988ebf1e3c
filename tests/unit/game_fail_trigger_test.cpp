// Failure triggers: hit counting on obstacles and barriers in the parking modes (feedback, the
// flashing chains, the barrier stop, the failure show) and the volumes that fail at once.
#include "engine/media/animator.hpp"
#include "engine/media/audio.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/contacts.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/platform/input.hpp"
#include "engine/scene/scene_manager.hpp"
#include "game/flow/fail_hits.hpp"
#include "game/flow/fail_volumes.hpp"
#include "game_goal_scene.hpp"
#include "tests/unit/scene_test_util.hpp"

namespace hp::test {
namespace {

// The paint sits in material slot 0, which is the slot look() reads. The extra components must
// come as an array, since each element is appended on its own.
json rendered(const std::string& id, const char* tag, json extra = json::array()) {
    json components = json::array({{{"type", "MeshRenderer"}, {"materials", {"$paint"}}}});
    for (json& c : extra) components.push_back(c);
    json o = sceneObject(id, true, components);
    o["tag"] = tag;
    return o;
}

// The flow scenes with a hit counter on the player's vehicle, struck objects, effects and stars.
json hitScene(Mode m) {
    // The mode decides which counter class the vehicle carries; the struck objects, effects and
    // volumes are added for every mode, so one builder serves all the tests here.
    json scene = goalLevelScene(m);
    scene["assets"]["paint"] = {{"type", "Material"}, {"color", {0.2, 0.4, 0.9, 1}}};
    scene["assets"]["struck"] = {{"type", "Material"}, {"color", {1, 0, 0, 1}}};
    // At 10 s the clip outlasts the 1.6 s between two hits, so a test must stop it before it can
    // tell whether the next hit started it.
    scene["assets"]["hitSound"] = {{"type", "AudioClip"}, {"duration", 10}};
    scene["assets"]["up"] = {
        {"type", "AnimatorTrack"}, {"property", "rotation"}, {"value", {0, 0, 80}}};
    scene["assets"]["down"] = {
        {"type", "AnimatorTrack"}, {"property", "rotation"}, {"value", {0, 0, 0}}};
    // Each state names the other as its next, so the gate keeps changing its rotation while its
    // animator runs. The barrier test relies on that to tell a stopped gate from a running one.
    scene["assets"]["swingUp"] = {{"type", "AnimatorState"},
                                  {"state", "up"},
                                  {"duration", 1},
                                  {"next", "down"},
                                  {"tracks", {"$up"}}};
    scene["assets"]["swingDown"] = {{"type", "AnimatorState"},
                                    {"state", "down"},
                                    {"duration", 1},
                                    {"next", "up"},
                                    {"tracks", {"$down"}}};
    scene["assets"]["swing"] = {{"type", "AnimatorController"},
                                {"defaultState", "down"},
                                {"states", {"$swingDown", "$swingUp"}}};
    json& objects = scene["objects"];
    const bool bike = m == Mode::bikeParking;
    json counter = {{"type", bike ? "UnCompleteBikeParking" : "Fail"},
                    {"override_material", {"$struck"}},
                    {"hit_effects", "@hitFx"},
                    {"fail_effects", "@failFx"}};
    // Only the bike's counter is given stars, which is why hits in car parking leave all three
    // showing.
    if (bike) counter["image_stars"] = refs("star", 3);
    for (json& o : objects) {
        // The other modes get no counter on their vehicle; they use this scene for the water and
        // forbidden volumes only.
        if (m != Mode::carParking && !bike) break;
        if (o["id"] != (bike ? "bike" : "car")) continue;
        o["components"].push_back(counter);
        o["components"].push_back(
            {{"type", "AudioSource"}, {"clip", "$hitSound"}, {"playOnAwake", false}});
        // The whole component is replaced, dropping its other settings. Without gravity the
        // vehicle is not pulled down while the tests let seconds pass.
        for (json& c : o["components"])
            if (c["type"] == "Rigidbody") c = {{"type", "Rigidbody"}, {"useGravity", false}};
    }
    // The cone, wall and lamp need no collider, because strike() hands the counter a collision
    // made by hand.
    objects.push_back(rendered("cone", "Hurdles"));
    objects.push_back(rendered("wall", "Hurdles"));
    objects.push_back(rendered("lamp", "Untagged"));
    objects.push_back(rendered("gate", "barrier",
                               json::array({{{"type", "BoxCollider"}, {"isTrigger", true}},
                                            {{"type", "Animator"}, {"controller", "$swing"}}})));
    // The pole is a barrier without an animator, for the case where there is nothing to stop.
    objects.push_back(
        rendered("pole", "barrier", json::array({{{"type", "BoxCollider"}, {"isTrigger", true}}})));
    // Both effects start inactive, so finding one active proves that a hit switched it on.
    objects.push_back(sceneObject("hitFx", false));
    objects.push_back(sceneObject("failFx", false));
    for (int i = 0; i < 3; ++i) objects.push_back(sceneObject("star" + std::to_string(i)));
    // The water is solid and the forbidden area a trigger, matching the handler each of them is
    // tested through.
    json water = sceneObject("water", true,
                             json::array({{{"type", "BoxCollider"}}, {{"type", "Fail_In_Water"}}}));
    json offroad = sceneObject(
        "forbidden", true,
        json::array({{{"type", "BoxCollider"}, {"isTrigger", true}}, {{"type", "fail_offroads"}}}));
    objects.push_back(water);
    objects.push_back(offroad);
    return scene;
}

// Keeps the scene builder and the shortcuts the tests share. Strikes go straight to the counter's
// handlers, so the hit counts and timings do not depend on the physics step finding a contact.
struct FailTest : EditedFixture {
    void SetUp() override {
        EditedFixture::SetUp();
        build(hitScene);
    }
    // Both counter classes are reached through their common base, so one test body can serve both
    // modes. Only the two parking modes have a counter; for another mode this would dereference
    // null.
    game::HitCounter& counter(Mode m) {
        GameObject& v = object(m == Mode::bikeParking ? "/bike" : "/car");
        return *v.getComponent<game::HitCounter>();
    }
    // Barriers are triggers and report through onTriggerEnter with their collider, so they must
    // have a BoxCollider. Everything else arrives as a collision of which only the object is
    // filled in.
    void strike(Mode m, const char* path) {
        GameObject& o = object(path);
        if (o.compareTag("barrier")) {
            counter(m).onTriggerEnter(*o.getComponent<BoxCollider>());
        } else {
            Collision c;
            c.gameObject = Ref<GameObject>(&o);
            counter(m).onCollisionEnter(c);
        }
    }
    // Returns the material itself, so the tests compare looks by identity with paint() and
    // struck() and not by colour.
    Material* look(const char* path) {
        return object(path).getComponent<MeshRenderer>()->materials.at(0).tryGet();
    }
    Material* paint() { return dynamic_cast<Material*>(world.activeScene().asset("paint")); }
    Material* struck() { return dynamic_cast<Material*>(world.activeScene().asset("struck")); }
};

TEST_F(FailTest, ThreeHitsGoOnAndTheFourthFailsThreeSecondsLater) {
    for (Mode m : {Mode::carParking, Mode::bikeParking}) {
        SCOPED_TRACE(game::modeInfo(m).scene);
        play(m, 0);
        const bool bike = m == Mode::bikeParking;
        AudioSource& sound = *counter(m).getComponent<AudioSource>();
        for (int hit = 1; hit <= 3; ++hit) {
            // Silences what the previous hit left playing, so the check below speaks of this hit
            // alone.
            sound.Stop();
            strike(m, hit == 2 ? "/wall" : "/cone");
            EXPECT_EQ(counter(m).starscount, hit);
            EXPECT_EQ(sound.isPlaying(), !bike);
            EXPECT_TRUE(active("/hitFx"));
            // Stars go out from the first: after hit 2, stars 0 and 1 are off and star 2 is still
            // on. In car parking they all stay.
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ(active("/star" + std::to_string(s)), !bike || s >= hit) << s;
            // Long enough for the hit effect to end and for the touch to be over, so that striking
            // the cone again later counts as a new hit.
            seconds(1.6f);
            EXPECT_FALSE(active("/hitFx"));
            EXPECT_FALSE(active("/Canvas/fail"));
        }
        // The fourth hit takes another path: the failure effect shows in place of the hit effect,
        // the vehicle's body becomes kinematic and one of its parts is hidden.
        strike(m, "/cone");
        EXPECT_TRUE(active("/failFx"));
        EXPECT_FALSE(active("/hitFx"));
        EXPECT_TRUE(counter(m).getComponent<Rigidbody>()->isKinematic());
        EXPECT_FALSE(object(bike ? "/bike/bikeFrame/bikePart2" : "/car/carPart7").activeSelf());
        // 2.9 s and then 0.2 s more put the failure panel between 2.9 and 3.1 s after the last
        // hit.
        seconds(2.9f);
        EXPECT_FALSE(active("/Canvas/fail"));
        seconds(0.2f);
        EXPECT_FALSE(active("/failFx"));
        EXPECT_TRUE(active("/Canvas/fail"));
        EXPECT_FLOAT_EQ(timeScale(), 0);
    }
}

// One touch is one hit: contacts with the same object while it lasts (and for a moment after)
// add nothing; once clear of it for a while, the next contact counts again.
TEST_F(FailTest, ContactsWithinOneTouchCountOnce) {
    play(Mode::bikeParking, 0);
    // The wall is struck at 0, 0.2, 0.4, 0.6 and 0.8 s. Each contact prolongs the touch, so the
    // five add one hit although they span more time than the pause that later ends it.
    for (int i = 0; i < 5; ++i) {
        strike(Mode::bikeParking, "/wall");
        seconds(0.2f);
    }
    strike(Mode::bikeParking, "/gate");  // another object: a touch of its own
    EXPECT_EQ(counter(Mode::bikeParking).starscount, 2);
    // The gate was struck at 1.0 s, so the wall is struck again at 1.5 s, 0.7 s after its last
    // contact. That gap is enough for a new hit and brings the count to 3.
    seconds(0.5f);
    strike(Mode::bikeParking, "/wall");
    EXPECT_EQ(counter(Mode::bikeParking).starscount, 3);
}

TEST_F(FailTest, OtherTagsChangeNothing) {
    play(Mode::carParking, 0);
    strike(Mode::carParking, "/lamp");
    // The handler must cope with an empty object reference and leave the count alone.
    Collision none;  // a contact whose object is gone
    counter(Mode::carParking).onCollisionEnter(none);
    EXPECT_EQ(counter(Mode::carParking).starscount, 0);
    EXPECT_FALSE(active("/hitFx"));
    EXPECT_EQ(look("/lamp"), paint());
}

// Every 0.5 s the struck object swaps looks; a pause holds the swapping.
TEST_F(FailTest, FlashingEveryHalfSecondStandsStillWhilePaused) {
    play(Mode::carParking, 0);
    strike(Mode::carParking, "/cone");
    EXPECT_EQ(look("/cone"), struck());
    // The hit look is put on at once, so the first swap, at 0.5 s, brings the paint back and the
    // one at 2 s ends on the hit look.
    const Material* expected[] = {paint(), struck(), paint(), struck()};
    for (const Material* m : expected) {
        seconds(0.5f);
        EXPECT_EQ(look("/cone"), m);
    }
    game::UICheckerParking::instance->PauseButton();
    const Material* held = look("/cone");
    // The pause lasts 1.5 s, three swap periods. Looking every quarter second matters, because two
    // swaps would bring back the same look and go unnoticed in a check once a second.
    for (int i = 0; i < 6; ++i) {
        seconds(0.25f);
        EXPECT_EQ(look("/cone"), held);
    }
    game::UICheckerParking::instance->ResumeButton();
    seconds(0.5f);
    EXPECT_NE(look("/cone"), held);
}

// All chains act on the latest struck object; the earlier one keeps the look it had.
TEST_F(FailTest, ChainsFollowTheLastObjectStruck) {
    play(Mode::carParking, 0);
    strike(Mode::carParking, "/cone");
    // This is before the cone's first swap at 0.5 s. From the second strike on, that swap acts on
    // the wall, so nothing gives the cone its paint back.
    seconds(0.25f);
    strike(Mode::carParking, "/wall");  // the cone shows the hit look now
    seconds(3);
    EXPECT_EQ(look("/cone"), struck());
    // Struck again while it shows the hit look, the wall takes that look as its own.
    play(Mode::carParking, 0);
    strike(Mode::carParking, "/wall");
    // The wall swaps to paint at 0.5 s and to the hit look at 1.0 s. Struck at 1.2 s, it has the
    // hit look remembered as its own, so later swaps exchange two equal looks and the wall stays
    // that way.
    seconds(1.2f);  // a new touch, while the wall shows the hit look again
    EXPECT_EQ(look("/wall"), struck());
    strike(Mode::carParking, "/wall");
    for (int i = 0; i < 6; ++i) {
        seconds(0.5f);
        EXPECT_EQ(look("/wall"), struck());
    }
}

TEST_F(FailTest, AStruckBarrierStopsForThreeSeconds) {
    play(Mode::bikeParking, 0);
    Animator& gate = *object("/gate").getComponent<Animator>();
    seconds(0.3f);
    strike(Mode::bikeParking, "/gate");
    EXPECT_FALSE(gate.enabled());
    EXPECT_EQ(counter(Mode::bikeParking).barrier.tryGet(), &object("/gate"));
    // Taken after the strike and compared exactly: a disabled animator writes no rotation, so not
    // even a small difference is expected.
    const Quat stopped = object("/gate").transform().localRotation();
    seconds(2.9f);
    EXPECT_FALSE(gate.enabled());
    EXPECT_EQ(object("/gate").transform().localRotation(), stopped);
    // Brings the time since the strike to 3.1 s, just past the three-second stop.
    seconds(0.2f);
    EXPECT_TRUE(gate.enabled());
    seconds(0.3f);
    EXPECT_NE(object("/gate").transform().localRotation(), stopped);
    // A barrier without an animator is not stopped, but the hit counts and flashes.
    strike(Mode::bikeParking, "/pole");
    EXPECT_EQ(counter(Mode::bikeParking).starscount, 2);
    EXPECT_EQ(look("/pole"), struck());
    // A barrier without an animator does not replace the one remembered, which is still the gate.
    EXPECT_EQ(counter(Mode::bikeParking).barrier.tryGet(), &object("/gate"));
}

TEST_F(FailTest, WaterAndForbiddenVolumesFailAtOnceOnlyForThePlayer) {
    // Each mode is paired with one volume: the offroad mode with the trigger area, car transport
    // with the solid water.
    struct Case {
        Mode mode;
        bool byTrigger;
    } cases[] = {{Mode::offroad, true}, {Mode::carTransport, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(game::modeInfo(c.mode).scene);
        play(c.mode, 0);
        // The stranger has to come first: it must leave the failure panel hidden, and after the
        // probe's contact the panel is showing.
        for (const char* who : {"/stranger", "/probe"}) {
            GameObject& body = object(who);
            if (c.byTrigger) {
                object("/forbidden")
                    .getComponent<game::fail_offroads>()
                    ->onTriggerEnter(*body.getComponent<BoxCollider>());
            } else {
                Collision hit;
                hit.gameObject = Ref<GameObject>(&body);
                object("/water").getComponent<game::Fail_In_Water>()->onCollisionEnter(hit);
            }
            // Making one side a std::string compares the text; two plain literals would compare
            // addresses.
            EXPECT_EQ(active("/Canvas/fail"), who == std::string("/probe")) << who;
        }
        EXPECT_FLOAT_EQ(timeScale(), 0);
    }
}

// The built parking scenes driven with the player's inputs: steered into level 1's side wall and
// held there, the vehicle hits it, scrapes along it and keeps pushing against it, and that is
// one hit. Put back and driven in again, it is the second.
TEST(HitsWhileDriving, PushingIntoAWallIsOneHit) {
    // Each vehicle is steered to both sides, so the walls on its left and right are both tried.
    const struct {
        Mode mode;
        float steer;
    } cases[] = {{Mode::carParking, -1},
                 {Mode::carParking, 1},
                 {Mode::bikeParking, -1},
                 {Mode::bikeParking, 1}};
    constexpr float frame = 1.f / 60;
    for (const auto& c : cases) {
        const game::ModeInfo& info = game::modeInfo(c.mode);
        SCOPED_TRACE(testing::Message() << info.scene << " steer " << c.steer);
        // Every case gets a store and a world of its own, so no count or pose carries over. The
        // store is declared first and therefore outlives the world that is given its address.
        PlayerStore store = PlayerStore::memory();
        World world;
        world.setStore(&store);
        // The level is chosen before the scene loads, so that it is already set when the scene's
        // objects are created; index 0 is level 1.
        store.setInt(std::string(info.selectedLevelKey), 0);
        ASSERT_TRUE(SceneManager::of(world).setBuildList(builtSceneDir() / "scenes.json"));
        ASSERT_TRUE(SceneManager::of(world).loadSceneNow(std::string(info.scene)));
        auto run = [&](float s) {
            for (int i = 0; i < static_cast<int>(s * 60); ++i) world.frame(frame);
        };
        // Lets the vehicle settle before its pose is taken as the one to return to.
        run(1);
        // The cast gives both branches a common type; pointers to two sibling classes would not
        // convert to each other.
        game::HitCounter* counter =
            c.mode == Mode::bikeParking
                ? static_cast<game::HitCounter*>(game::UnCompleteBikeParking::instance.tryGet())
                : game::Fail::instance.tryGet();
        ASSERT_NE(counter, nullptr);
        Rigidbody& body = *counter->getComponent<Rigidbody>();
        const Vec3 start = counter->transform().position();
        const Quat heading = counter->transform().rotation();
        // The second round repeats the same drive from the same pose, so the count may rise by
        // exactly one in each.
        for (int32_t expected : {1, 2}) {
            world.input().setAxis("Vertical", 1);
            world.input().setAxis("Horizontal", c.steer);
            // These 4 s cover the way to the wall as well as the scraping and pushing, all of
            // which must add up to a single hit.
            run(4);
            EXPECT_EQ(counter->starscount, expected);
            // Stops the test here if nothing was struck, since the next line goes through the
            // reference.
            ASSERT_NE(counter->hurdles.tryGet(), nullptr);
            EXPECT_EQ(counter->hurdles->name(), "Wall");
            world.input().setAxis("Vertical", 0);
            world.input().setAxis("Horizontal", 0);
            counter->transform().setPosition(start);
            counter->transform().setRotation(heading);
            // Moving the vehicle does not by itself stop it; with its old velocity it would drive
            // off from the start pose.
            body.setVelocity(Vec3(0));
            body.setAngularVelocity(Vec3(0));
            // A second away from the wall ends the touch, so the next drive can count as a new
            // hit, and shows that being put back adds none.
            run(1);
            EXPECT_EQ(counter->starscount, expected);
        }
    }
}

}  // namespace
}  // namespace hp::test
