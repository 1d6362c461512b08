#pragma once
// The stars of a won level, one to three, and the best count each level ever earned.
//
// The rule the player is told: a campaign level won within its par time earns three stars,
// within one and a half times the par two, and any win one. A kit level has a countdown
// instead, so there the time left counts: half the level's time or more left earns three,
// a quarter or more two, any win (extra time included) one. Replaying keeps the best count.
//
// A save made before stars were counted has won levels and no counts: such a level shows one
// star, the least a win earns, until it is won again.

#include <cstdint>

namespace stars {

inline constexpr int kMost = 3;

/// Stars for a campaign win that took `seconds` against a par of `par_seconds` (a par of 0
/// or less has no time to beat: three stars).
int for_time(float seconds, float par_seconds);
/// Stars for a kit win with `left` of the level's `allotted` seconds on the clock (an untimed
/// level: three stars).
int for_time_left(float left, float allotted);

/// The stars campaign level `level` shows: the best count kept, or one for a level won before
/// counts were kept (the level after it is open), else 0.
int campaign_best(int32_t level);
/// Keeps `earned` for campaign level `level` when it beats the best so far; returns the best.
int keep_campaign_best(int32_t level, int earned);
/// Before every level opens at once: each level without a count gets the count its save
/// shows now, so a level opened that way does not read as won.
void settle_campaign_counts();

/// The same for kit levels, where a level counts as won once the level after it is open.
int kit_best(int32_t level);
int keep_kit_best(int32_t level, int earned);
void settle_kit_counts(int32_t level_count);

} // namespace stars
