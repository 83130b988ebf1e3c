// Stars of a won level: the rule on time left and hits, and the record kept of the best.
#include <gtest/gtest.h>

#include "engine/store/store.hpp"
#include "game/flow/level_result.hpp"

namespace hp::test {
namespace {

using namespace hp::game;

TEST(LevelStars, TimeLeftAndHitsGiveOneToThree) {
    const struct {
        double taken, allowed;
        int32_t hits, stars;
    } cases[] = {
        {30, 60, 0, 3},                     // exactly half left
        {30.01, 60, 0, 2},                  // just under half
        {45, 60, 0, 2},                     // a quarter left
        {45.1, 60, 0, 1},  {10, 60, 1, 2},  // one hit costs the third star
        {10, 60, 2, 1},                     // two hits the second
        {10, 60, 9, 1},    {90, 60, 0, 1},  // won after the clock ran out (re-armed): still one
        {500, 0, 0, 3},                     // no clock: all the time counts as left
        {-5, 60, 0, 3},                     // a clock running backwards cannot give more than three
    };
    for (const auto& c : cases)
        EXPECT_EQ(starsFor(c.taken, c.allowed, c.hits), c.stars)
            << c.taken << " of " << c.allowed << " s, " << c.hits << " hits";
}

TEST(LevelStars, TheBestIsKeptAndATamperedRecordReadsInRange) {
    PlayerStore store = PlayerStore::memory();
    const std::string key = starsKey("G160_Parking", 0);
    EXPECT_EQ(key, "Stars_G160_Parking_1");
    EXPECT_EQ(keepStars(store, key, 2), 2);
    EXPECT_EQ(keepStars(store, key, 1), 2);
    EXPECT_EQ(store.getInt(key, 0), 2);
    EXPECT_EQ(keepStars(store, key, 3), 3);
    store.setInt(key, 77);
    EXPECT_EQ(storedStars(store, key), 3);
    store.setInt(key, -2);
    EXPECT_EQ(storedStars(store, key), 0);
    EXPECT_EQ(keepStars(store, key, 1), 1);

    const ModeInfo& transport = modeInfo(Mode::carTransport);
    EXPECT_FALSE(lastLevelWon(store, transport));
    store.setInt(starsKey(transport.scene, 18), 3);
    EXPECT_FALSE(lastLevelWon(store, transport));
    store.setInt(starsKey(transport.scene, 19), 1);
    EXPECT_TRUE(lastLevelWon(store, transport));
    EXPECT_EQ(modeStarTotal(store, transport), 4);
    EXPECT_EQ(starLine(2), "\u2605\u2605\u2606");
}

}  // namespace
}  // namespace hp::test
