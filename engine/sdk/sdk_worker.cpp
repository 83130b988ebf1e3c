/*
 * Moves jobs through two lists: schedule() adds to one that the main thread alone touches,
 * endOfFrame() hands the due ones to a mutex-guarded queue, and run() takes them off one at a time
 * on the worker thread. An empty queue and a clear busy_ flag together tell a waiting frame that
 * the work is finished.
 */
#include "engine/sdk/sdk_worker.hpp"

#include <cmath>
#include <exception>

#include "engine/core/log.hpp"
#include "engine/core/world.hpp"

namespace hp {

SdkWorker::SdkWorker(World& world) : world_(world), thread_([this] { run(); }) {}

SdkWorker::~SdkWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void SdkWorker::schedule(float delaySeconds, std::function<void()> job) {
    if (!std::isfinite(delaySeconds) || delaySeconds < 0) delaySeconds = 0;
    scheduled_.push_back(
        {world_.time().unscaledTime + delaySeconds, world_.time().frameCount, std::move(job)});
}

void SdkWorker::endOfFrame() {
    if (scheduled_.empty()) return;  // main thread only: no lock needed to see that
    // The small slack keeps a rounding error from putting a due job off by a frame.
    const double now = world_.time().unscaledTime + 1e-9;
    const int64_t frame = world_.time().frameCount;
    size_t handed = 0;
    {
        std::lock_guard lock(mutex_);
        for (auto& s : scheduled_) {
            // A job scheduled in frame 10 with no delay stays until the end of frame 11.
            if (s.due > now || s.frame >= frame) continue;
            queue_.push_back(std::move(s.job));
            s.job = nullptr;
            ++handed;
        }
    }
    if (!handed) return;
    std::erase_if(scheduled_, [](const Scheduled& s) { return !s.job; });
    wake_.notify_one();
    if (world_.waitsForBackgroundWork()) {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }
}

void SdkWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        auto job = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        // A failing SDK callback must not take the process down with it.
        try {
            job();
        } catch (const std::exception& e) {
            log::error("SDK callback failed: {}", e.what());
        } catch (...) {
            log::error("SDK callback failed");
        }
        // Destroys the job's captures before busy_ clears, so a waiting frame does not resume
        // while they are still being torn down.
        job = nullptr;
        lock.lock();
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}

}  // namespace hp
