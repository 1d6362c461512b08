#pragma once
// Arithmetic for the game's saved totals (coins, ledger, wallet, reward totals). A total that
// reaches the int32 limit stays there: wrapping would turn a rich player's coins negative.

#include <cstdint>
#include <limits>

/// a + b, held at the int32 limits instead of overflowing.
constexpr int32_t SaturatingAdd(int32_t a, int32_t b)
{
    const int64_t sum = static_cast<int64_t>(a) + static_cast<int64_t>(b);
    if (sum > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (sum < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(sum);
}

/// A stored or configured price as the game spends it: below 0 reads as 0 (nothing is paid for
/// by taking coins away from a negative price).
constexpr int32_t PriceOrZero(int32_t price)
{
    return price < 0 ? 0 : price;
}
