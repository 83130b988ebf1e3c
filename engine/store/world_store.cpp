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
    bool heldForScene = false;

    PlayerStore* current() { return given ? given : own.get(); }
    // Writes kept while the file was busy are tried again, never waited for.
    void endOfFrame() override {
        if (PlayerStore* s = current()) s->retryPending();
    }
    void sceneUnloaded(Scene&) override {
        if (!heldForScene) return;
        heldForScene = false;
        if (PlayerStore* s = current()) s->releaseWrites();
    }
};

}  // namespace

PlayerStore& World::store() {
    StoreSlot& slot = system<StoreSlot>();
    if (slot.given) return *slot.given;
    if (!slot.own) slot.own = std::make_unique<PlayerStore>(PlayerStore::memory());
    return *slot.own;
}

void World::setStore(PlayerStore* s) {
    StoreSlot& slot = system<StoreSlot>();
    if (slot.heldForScene) {
        slot.heldForScene = false;
        if (PlayerStore* was = slot.current()) was->releaseWrites();
    }
    slot.given = s;
}

void holdStoreWritesUntilSceneChange(World& world) {
    StoreSlot& slot = world.system<StoreSlot>();
    if (slot.heldForScene) return;
    world.store().holdWrites();
    slot.heldForScene = true;
}

}  // namespace hp
