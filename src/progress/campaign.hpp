#pragma once
// The campaign's shape, stated once: 25 levels in five crop modes (wheat, sunflower, corn,
// rice, cotton) of five levels each, the slots ploughing, seeding, spraying, harvesting and
// then carrying the bales; played with four tractors. data/campaign.json is checked against
// these counts when it is read at start.

namespace campaign {

inline constexpr int kModes = 5;
inline constexpr int kLevelsPerMode = 5;
inline constexpr int kLevels = kModes * kLevelsPerMode;
inline constexpr int kTractors = 4;
/// The slot of each mode's bale transport level (its last).
inline constexpr int kBaleSlot = 4;

/// The crop mode of a level, 0..4.
constexpr int mode_of(int level)
{
    return level / kLevelsPerMode;
}
/// The level's place within its mode, 0..4 (the implement it needs).
constexpr int slot_of(int level)
{
    return level % kLevelsPerMode;
}
/// Levels 4, 9, 14, 19 and 24 carry bales instead of working a field.
constexpr bool is_bale_level(int level)
{
    return slot_of(level) == kBaleSlot;
}
/// A level number brought into 0..kLevels - 1.
constexpr int clamp_level(int level)
{
    return level < 0 ? 0 : level >= kLevels ? kLevels - 1 : level;
}

} // namespace campaign
