// The unit tests, and the game processes they start, keep to a folder of the build tree: no
// settings, progress or pictures land in the real home. Set before any test runs.
#include <cstdlib>
#include <string>

namespace {

const bool kTestHome = [] {
    const std::string home = HP_TEST_HOME;
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_PICTURES_DIR", (home + "/pictures").c_str(), 1);
    return true;
}();

}  // namespace
