#pragma once
#include <stdexcept>
#include <string>

namespace hp {

// Bad scene data or a dead reference: the callback that hit it is abandoned and logged.
class SceneError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace hp
