#pragma once
// Fetching a picture by location (a file:/// URL into the read-only asset folder) for the
// consent and splash pages. This is the one place that talks to the web-request facility.
#include <string>

#include "engine/core/routine.hpp"

namespace hp {
class World;
}

namespace hp::game {

struct PictureResponse {
    long status = 0;
    std::string body;
    std::string error;  // empty unless the fetch failed
    bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

// A routine that completes in a later frame with the response in `out`.
Routine fetchPicture(World& world, std::string url, PictureResponse& out);

}  // namespace hp::game
