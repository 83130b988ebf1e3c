// The progress store a world uses: the one given, or a private in-memory store.
#include <memory>

#include "engine/core/world.hpp"
#include "engine/store/store.hpp"

namespace hp {
namespace {

struct StoreSlot final : System {
    explicit StoreSlot(World&) {}
    PlayerStore* given = nullptr;
    std::unique_ptr<PlayerStore> own;
};

}  // namespace

PlayerStore& World::store() {
    StoreSlot& slot = system<StoreSlot>();
    if (slot.given) return *slot.given;
    if (!slot.own) slot.own = std::make_unique<PlayerStore>(PlayerStore::memory());
    return *slot.own;
}

void World::setStore(PlayerStore* s) {
    system<StoreSlot>().given = s;
}

}  // namespace hp
