/*
 * Queues actions under a mutex and runs them later in posting order; empty ones are discarded.
 */
#include "engine/sdk/ads/main_thread_executor.hpp"

#include "engine/core/world.hpp"

namespace hp::ads {

void MainThreadExecutor::post(std::function<void()> action) {
    if (!action) return;
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(action));
}

size_t MainThreadExecutor::runPending(World& world) {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        // The swap lets the actions run unlocked, so one that calls post() cannot deadlock and
        // waits for the next call.
        batch.swap(queue_);
    }
    for (auto& a : batch) world.guard(nullptr, "main-thread action", a);
    return batch.size();
}

size_t MainThreadExecutor::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace hp::ads
