#pragma once
#include <cstdint>
#include <random>

namespace hp {

// The game's one random source, seeded from --seed so runs repeat. It counts what it hands
// out, so where the sequence stands is two numbers (the seed and the draws since) that a
// recorded run keeps and puts back.
class Random {
  public:
    explicit Random(uint64_t seed = 1) : engine_(seed), seed_(seed) {}
    void seed(uint64_t s) {
        engine_.seed(s);
        seed_ = s;
        draws_ = 0;
    }
    uint64_t seedValue() const { return seed_; }
    uint64_t draws() const { return draws_; }
    void restore(uint64_t seed, uint64_t draws) {
        this->seed(seed);
        engine_.discard(draws);
        draws_ = draws;
    }
    // a..b-1; returns a when the range is empty.
    int range(int a, int b) {
        if (b <= a) return a;
        Counted c{*this};
        return std::uniform_int_distribution<int>(a, b - 1)(c);
    }
    // a..b inclusive.
    float range(float a, float b) {
        if (b <= a) return a;
        Counted c{*this};
        return std::uniform_real_distribution<float>(a, b)(c);
    }
    float value() { return range(0.f, 1.f); }

  private:
    struct Counted {
        using result_type = std::mt19937_64::result_type;
        Random& r;
        static constexpr result_type min() { return std::mt19937_64::min(); }
        static constexpr result_type max() { return std::mt19937_64::max(); }
        result_type operator()() {
            ++r.draws_;
            return r.engine_();
        }
    };
    std::mt19937_64 engine_;
    uint64_t seed_ = 1;
    uint64_t draws_ = 0;
};

}  // namespace hp
