#pragma once
// Hands work from SDK threads to the main thread: post() from any thread, and the ad network
// runs what was posted at the end of the next frame, each action under the world's guard.
#include <functional>
#include <mutex>
#include <vector>

namespace hp {
class World;
}

namespace hp::ads {

class MainThreadExecutor {
  public:
    // Any thread.
    void post(std::function<void()> action);
    // Main thread: runs everything posted before this call, in order. Returns how many ran.
    size_t runPending(World& world);
    size_t pending() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
};

}  // namespace hp::ads
