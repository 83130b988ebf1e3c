#pragma once
#include <cstdint>
#include <random>

namespace hp {

// The game's one random source, seeded from --seed so runs repeat.
class Random {
  public:
    explicit Random(uint64_t seed = 1) : engine_(seed) {}
    void seed(uint64_t s) { engine_.seed(s); }
    // a..b-1; returns a when the range is empty.
    int range(int a, int b) {
        if (b <= a) return a;
        return std::uniform_int_distribution<int>(a, b - 1)(engine_);
    }
    // a..b inclusive.
    float range(float a, float b) {
        if (b <= a) return a;
        return std::uniform_real_distribution<float>(a, b)(engine_);
    }
    float value() { return range(0.f, 1.f); }

  private:
    std::mt19937_64 engine_;
};

}  // namespace hp
