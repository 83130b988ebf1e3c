#pragma once
// The SDKs' own thread: jobs the main thread schedules run there after a delay, so SDK
// callbacks arrive off the main thread as a phone SDK's do.
//
// Delays count the world's unscaled time, checked at the end of each frame. Headless
// (world.waitsForBackgroundWork()) a due job is handed over at the end of a frame after the one
// it was scheduled in and that frame waits for it, so what the SDK does depends only on the
// run's inputs. In the window the frame hands due jobs over and goes on.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hp {

class World;

class SdkWorker {
  public:
    explicit SdkWorker(World& world);
    ~SdkWorker();  // jobs not yet run are dropped; the thread is joined
    SdkWorker(const SdkWorker&) = delete;
    SdkWorker& operator=(const SdkWorker&) = delete;

    // Main thread. `job` runs on the worker thread `delaySeconds` of unscaled time from now.
    void schedule(float delaySeconds, std::function<void()> job);
    // Main thread, at the end of a frame: hands due jobs over (and waits for them headless).
    void endOfFrame();
    size_t scheduled() const { return scheduled_.size(); }
    bool onWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  private:
    struct Scheduled {
        double due;
        int64_t frame;
        std::function<void()> job;
    };
    void run();

    World& world_;
    std::vector<Scheduled> scheduled_;  // main thread only
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> queue_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: started after everything it uses
};

}  // namespace hp
