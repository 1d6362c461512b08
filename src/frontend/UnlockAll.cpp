#include "frontend/UnlockAll.hpp"

#include "progress/campaign.hpp"
#include "progress/keys.hpp"
#include "progress/stars.hpp"

namespace frontend {

namespace {
/// Campaign levels 0..24.
constexpr int32_t kLevelCount = campaign::kLevels;
} // namespace

void UnlockEverything()
{
    // First, while the lock flags still tell which levels were won by play.
    stars::settle_campaign_counts();
    for (int32_t level = 0; level < kLevelCount; ++level) {
        kLevelLockState.set(level, 0);
    }
    kUnlockedLevels.set(kLevelCount - 1);
    kTractorPrice01.set(0);
    kTractorPrice02.set(0);
    kTractorPrice03.set(0);
}

} // namespace frontend
