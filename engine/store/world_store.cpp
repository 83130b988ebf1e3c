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
    bool commitAtFrameEnd = false;

    PlayerStore* current() { return given ? given : own.get(); }
    void release() {
        if (!heldForScene) return;
        heldForScene = false;
        commitAtFrameEnd = false;
        if (PlayerStore* s = current()) s->releaseWrites();
    }
    // Writes kept while the file was busy are tried again, never waited for.
    void endOfFrame() override {
        if (commitAtFrameEnd) release();
        if (PlayerStore* s = current()) s->retryPending();
    }
    void sceneUnloaded(Scene&) override { release(); }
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
    slot.release();
    slot.given = s;
}

void holdStoreWritesForLevelEnd(World& world) {
    StoreSlot& slot = world.system<StoreSlot>();
    if (slot.heldForScene) return;
    world.store().holdWrites();
    slot.heldForScene = true;
}

void commitStoreWritesAtFrameEnd(World& world) {
    StoreSlot& slot = world.system<StoreSlot>();
    if (slot.heldForScene) slot.commitAtFrameEnd = true;
}

}  // namespace hp
