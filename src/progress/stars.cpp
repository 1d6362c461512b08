#include "progress/stars.hpp"

#include <algorithm>

#include "progress/campaign.hpp"
#include "progress/keys.hpp"

namespace stars {

namespace {

/// A count read from the store, brought into 0..3 (a hand-edited save cannot show ten stars).
int clamp_count(int32_t stored)
{
    return std::clamp(static_cast<int>(stored), 0, kMost);
}

/// A campaign level is won once the level after it is open; the last level has no next one
/// to tell by, so only its count shows it.
bool campaign_opened_next(int32_t level)
{
    return level >= 0 && level < campaign::kLevels - 1 && kLevelLockState.get(level + 1) == 0;
}

bool kit_opened_next(int32_t level)
{
    return level >= 0 && level < kTotalLevelsUnlocked.get();
}

int best_of(const IntKeySeries& key, int32_t level, bool won_by_progress)
{
    const int32_t stored = key.get(level);
    if (stored >= 0) {
        return clamp_count(stored);
    }
    return won_by_progress ? 1 : 0;
}

int keep(const IntKeySeries& key, int32_t level, int best_now, int earned)
{
    const int count = std::clamp(earned, 1, kMost);
    if (count > best_now || key.get(level) < 0) {
        key.set(level, std::max(count, best_now));
    }
    return std::max(count, best_now);
}

} // namespace

int for_time(float seconds, float par_seconds)
{
    if (!(par_seconds > 0.0f) || seconds <= par_seconds) {
        return 3;
    }
    return seconds <= 1.5f * par_seconds ? 2 : 1;
}

int for_time_left(float left, float allotted)
{
    if (!(allotted > 0.0f) || left >= 0.5f * allotted) {
        return 3;
    }
    return left >= 0.25f * allotted ? 2 : 1;
}

int campaign_best(int32_t level)
{
    return best_of(kLevelStars, level, campaign_opened_next(level));
}

int keep_campaign_best(int32_t level, int earned)
{
    return keep(kLevelStars, level, campaign_best(level), earned);
}

void settle_campaign_counts()
{
    for (int32_t level = 0; level < campaign::kLevels; ++level) {
        if (kLevelStars.get(level) < 0) {
            kLevelStars.set(level, campaign_best(level));
        }
    }
}

int kit_best(int32_t level)
{
    return best_of(kKitLevelStars, level, kit_opened_next(level));
}

int keep_kit_best(int32_t level, int earned)
{
    return keep(kKitLevelStars, level, kit_best(level), earned);
}

void settle_kit_counts(int32_t level_count)
{
    for (int32_t level = 0; level < level_count; ++level) {
        if (kKitLevelStars.get(level) < 0) {
            kKitLevelStars.set(level, kit_best(level));
        }
    }
}

} // namespace stars
