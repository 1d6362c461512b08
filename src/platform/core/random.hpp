#pragma once
// Seedable random numbers for game code.

#include <cstdint>
#include <random>

namespace hm {

class Random {
  public:
    explicit Random(uint64_t seed = 0x4861727277ull) : engine_(seed) {}
    void seed(uint64_t value) { engine_.seed(value); }
    /// A float in the closed range [lo, hi] (either order).
    float range(float lo, float hi)
    {
        if (hi < lo) {
            std::swap(lo, hi);
        }
        const double unit =
            static_cast<double>(engine_()) / static_cast<double>(std::mt19937_64::max());
        return static_cast<float>(lo + (hi - lo) * unit);
    }
    /// An int in [lo, hi): hi itself never comes out; lo when the range is empty.
    int range_int(int lo, int hi)
    {
        if (hi <= lo) {
            return lo;
        }
        return lo + static_cast<int>(engine_() % static_cast<uint64_t>(hi - lo));
    }

  private:
    std::mt19937_64 engine_;
};

} // namespace hm
