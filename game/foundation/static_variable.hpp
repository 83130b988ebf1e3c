#pragma once
// The delivered-vehicle counter of the transport modes: how many vehicles the player has
// delivered in the level being played. Process-wide, it outlives scene loads; the transport
// sequence raises and clears it, the in-level UI controllers clear it when a level is left.
#include <cstdint>

#include "engine/core/component.hpp"

namespace hp::game {

class StaticVariable : public Component {
  public:
    static int32_t count;
};

}  // namespace hp::game
