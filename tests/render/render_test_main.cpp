// The window tests draw offscreen on software GL and play sound into OpenAL's null driver,
// whether run by ctest or by hand; a caller's own choice of driver is kept.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
