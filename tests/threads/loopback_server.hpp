#pragma once
// A cpp-httplib server on 127.0.0.1 at a free port, for tests only.
#include <httplib.h>

#include <string>
#include <thread>

namespace hp {

struct LoopbackServer {
    httplib::Server http;
    int port = 0;
    std::thread thread;

    // Call after adding the handlers.
    void start() {
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) std::this_thread::yield();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    void stop() {
        http.stop();
        if (thread.joinable()) thread.join();
    }
    ~LoopbackServer() { stop(); }
};

}  // namespace hp
