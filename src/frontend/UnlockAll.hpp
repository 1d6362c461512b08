#pragma once
// What the UNLOCK ALL buttons of the main menu, the garage and the mission selection do once
// the player has said yes: every campaign level opens and every tractor costs nothing.

namespace frontend {

/// Opens levels 0..24 (their lock flags 0, "UnlockedLevels" 24) and sets the three tractor
/// prices to 0; exactly the values under which every UNLOCK ALL button hides.
void UnlockEverything();

/// The question the three buttons ask first.
inline constexpr const char* kUnlockAllQuestion = "UNLOCK EVERYTHING?";
inline constexpr const char* kUnlockAllDetail = "Every field and every tractor opens at once.";

} // namespace frontend
