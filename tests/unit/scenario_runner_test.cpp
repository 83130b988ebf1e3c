// The scenario runner: line parsing, object references, failure reports and the exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/world.hpp"
#include "engine/scenario/scenario.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/store.hpp"

namespace hp {
namespace {

// A "#" followed by a space starts a comment, while "#1" is a word and a "#" inside a word, as in
// an object reference, stays part of it. Quotes group words and are removed, and \" inside them
// gives a plain quote.
TEST(ScenarioLine, SplitsWordsQuotesAndComments) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"expect text /Canvas/Label == \"Time's Up\"",
         {"expect", "text", "/Canvas/Label", "==", "Time's Up"}},
        {"load #1", {"load", "#1"}},
        {"frames 10 # ten frames", {"frames", "10"}},
        {"# only a comment", {}},
        {"expect active Cars.vehicles[0]#7#0 true",
         {"expect", "active", "Cars.vehicles[0]#7#0", "true"}},
        {"store settext GameId \"a \\\"b\\\"\"", {"store", "settext", "GameId", "a \"b\""}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        // Starts empty for each line, so an error from one case cannot leak into the next.
        std::string error;
        EXPECT_EQ(splitScenarioLine(c.line, error), c.words) << c.line;
        EXPECT_EQ(error, "") << c.line;
    }
    std::string error;
    // Only the error matters here, so the returned words are ignored.
    splitScenarioLine("expect text /A == \"open", error);
    EXPECT_EQ(error, "unclosed quote");
}

// Integers and floats compare with each other. For "~=" a difference of 0.0005 in one vector
// component passes, while 0.01 between two numbers fails.
TEST(ScenarioCompare, OperatorsOnNumbersTextsAndVectors) {
    std::string e;
    EXPECT_TRUE(compareValues(Value(3), "==", Value(3), e));
    EXPECT_TRUE(compareValues(Value(2.5f), "<", Value(3), e));
    EXPECT_TRUE(compareValues(Value(0.1f + 0.2f), "~=", Value(0.3f), e));
    EXPECT_FALSE(compareValues(Value(0.31f), "~=", Value(0.3f), e));
    EXPECT_TRUE(compareValues(Value(true), "==", Value(true), e));
    EXPECT_TRUE(compareValues(Value("a"), "!=", Value("b"), e));
    EXPECT_TRUE(compareValues(Value(Vec3(1, 2, 3)), "~=", Value(Vec3(1, 2, 3.0005f)), e));
    // Vectors have no order, so "<" answers false and also explains itself in the error text,
    // which an ordinary false comparison need not do.
    EXPECT_FALSE(compareValues(Value(Vec3(1, 2, 3)), "<", Value(Vec3(1, 2, 4)), e));
    EXPECT_NE(e, "");
}

// Each test gets its own world and output stream, so neither loaded scenes nor printed reports
// carry over between tests.
struct RunnerTest : ::testing::Test {
    World world;
    std::ostringstream out;
    // HP_TEST_DATA_DIR must expand to a string literal, because it is joined to the path beside it
    // at compile time.
    void SetUp() override { SceneManager::of(world).addSearchDir(HP_TEST_DATA_DIR "/../scenes"); }
    ScenarioResult run(const std::string& script) {
        // The runner is new for each call, but it works on the fixture's world and stream, which
        // the test inspects afterwards.
        ScenarioRunner runner(world, out);
        // The name given here is only a label; messages start with it and the line number, as in
        // "t.hps:3:".
        return runner.runText(script, "t.hps");
    }
};

TEST_F(RunnerTest, ReportsEachFailureWithItsLineAndASummary) {
    ScenarioResult r =
        run("load ScenarioBasics\n"
            "expect active /Canvas/Panel false\n"
            "expect active /Canvas/Nowhere true\n"
            "expect text /Canvas/Panel/Label == Running\n"
            "click /Canvas/Missing\n"
            "expect field Image.noSuchField == 1\n");
    EXPECT_EQ(r.passed, 1);
    EXPECT_EQ(r.failed, 4);
    std::string o = out.str();
    EXPECT_NE(o.find("t.hps:3: no object at /Canvas/Nowhere"), std::string::npos) << o;
    EXPECT_NE(o.find("t.hps:4: text of /Canvas/Panel/Label: expected == Running, got Paused"),
              std::string::npos)
        << o;
    EXPECT_NE(o.find("t.hps:5: no object at /Canvas/Missing"), std::string::npos) << o;
    EXPECT_NE(o.find("t.hps:6: Image has no field noSuchField"), std::string::npos) << o;
    EXPECT_NE(o.find("1 passed, 4 failed\n"), std::string::npos) << o;
}

TEST_F(RunnerTest, BadLinesAreReportedBeforeAnythingRuns) {
    // A marker for the first script line: that line is valid, and would remove the key if it were
    // run before the rest was checked.
    world.store().setInt("k", 1);
    ScenarioResult r =
        run("store clear\nfrobnicate\nexpect store k\nexpect active\nplace /Gate 1 2\n");
    // All four bad lines, 2 to 5, are reported in one go, so an author need not mend them one at a
    // time.
    EXPECT_EQ(r.failed, 4);
    EXPECT_TRUE(world.store().hasKey("k"));  // "store clear" did not run
    std::string o = out.str();
    EXPECT_NE(o.find("t.hps:2: unknown command 'frobnicate'"), std::string::npos) << o;
    EXPECT_NE(o.find("t.hps:3: usage: expect store KEY == INT"), std::string::npos) << o;
    EXPECT_NE(o.find("t.hps:4: usage: expect active OBJ true|false"), std::string::npos) << o;
    EXPECT_NE(o.find("t.hps:5: usage: place OBJ OBJ | place OBJ X Y Z"), std::string::npos) << o;
}

TEST_F(RunnerTest, ChildIndexesAndCurrentInstanceFields) {
    ScenarioResult r =
        run("load ScenarioBasics\n"
            "expect active /Gate#0 true\n"
            "expect active /Gate#5 true\n"
            "expect field /Gate:Animator.speed == 1\n"
            "set /Gate:Animator.speed 2\n"
            "expect field Animator.speed ~= 2\n"
            "set Animator.speed fast\n");
    EXPECT_EQ(r.passed, 3);
    EXPECT_EQ(r.failed, 2);
    std::string o = out.str();
    EXPECT_NE(o.find("t.hps:3: /Gate has no child 5 (2 children)"), std::string::npos) << o;
    EXPECT_NE(o.find("t.hps:7: 'fast' is not a number"), std::string::npos) << o;
}

// Writing to index 100000 must be refused with the same message as reading it, and must not grow
// the list.
TEST_F(RunnerTest, ListIndexesPastTheEndAreRefusedWhenSetAsWhenRead) {
    ScenarioResult r =
        run("load flow_parking\n"
            "set GameCheckerParking.vehicles[0] /Car\n"
            "set GameCheckerParking.vehicles[100000] none\n"
            "expect field GameCheckerParking.vehicles[100000] == none\n");
    EXPECT_EQ(r.passed, 0);
    EXPECT_EQ(r.failed, 2);
    std::string o = out.str();
    EXPECT_NE(o.find("t.hps:3: vehicles[100000] out of range (size"), std::string::npos) << o;
    EXPECT_NE(o.find("t.hps:4: vehicles[100000] out of range (size"), std::string::npos) << o;
}

// The first load is followed by a call that logs "nowhere". The second load moves the starting
// point, so the same text is no longer found although it was logged earlier in this run.
TEST_F(RunnerTest, LogExpectationsCountFromTheLastLoad) {
    ScenarioResult r =
        run("load ScenarioBasics\n"
            "call Animator.Play nowhere\n"
            "expect log \"nowhere\"\n"
            "load ScenarioBasics\n"
            "expect nolog \"nowhere\"\n");
    EXPECT_EQ(r.failed, 0) << out.str();
}

// The binary's exit status: 0 when all pass, 1 on any failure.
TEST(ScenarioBinary, ExitStatus) {
    // Writes a script to the temporary folder and returns its path. The stream closes within the
    // statement, so the text is complete before the other process opens it.
    auto script = [](const char* name, const char* text) {
        std::string path = testing::TempDir() + name;
        std::ofstream(path) << text;
        return path;
    };
    // The two scripts differ only in the expected number. No scene is loaded, so the time scale
    // still has its starting value of 1.
    std::string good = script("good.hps", "expect timescale 1\n");
    std::string bad = script("bad.hps", "expect timescale 0\n");
    std::string cmd = std::string(HP_HAULPARK_BIN) + " --log-level off run ";
    EXPECT_EQ(std::system((cmd + good + " >/dev/null").c_str()), 0);
    // std::system returns a wait status and not the exit code, so the code has to be taken out
    // with the macros below. The comparison with 0 above works directly, as a zero status means a
    // normal exit with code 0.
    int rc = std::system((cmd + bad + " >/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
}

}  // namespace
}  // namespace hp
