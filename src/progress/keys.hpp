#pragma once
// Every key the game keeps in the preference store, with its type, its default and its
// meaning, in the order of the key tables: campaign, level kit, rewards, level HUD, diagnostics.
//
// A key reads its default when absent. A numbered key is a prefix followed by the decimal
// number, no separator and no leading zeros: kLevelLockState.name(10) is "lvl_lockstate10".
//
//   kUnlockedLevels.get();            kUnlockedLevels.set(SaturatingAdd(kUnlockedLevels.get(), 1));
//   kLevelLockState.get(7);           kLevelLockState.set(level + 1, 0);
//
// The four coin ledgers are read and paid through Wallet (progress/wallet.hpp), which raises
// the change event their screens redraw on.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/engine.hpp"
#include "platform/prefs/pref_store.hpp"

/// The prefix followed by the decimal text of n ("lvl_lockstate" and 10 give "lvl_lockstate10").
inline std::string numbered_key(std::string_view prefix, int32_t n)
{
    std::string key(prefix);
    key += std::to_string(n);
    return key;
}

/// One integer key.
struct IntKey {
    std::string_view name;
    int32_t fallback = 0;
    /// The stored value, or the default when absent.
    int32_t get() const { return hm::prefs().get_int(name, fallback); }
    void set(int32_t value) const { hm::prefs().set_int(name, value); }
};

/// One float key.
struct FloatKey {
    std::string_view name;
    float fallback = 0.0f;
    float get() const { return hm::prefs().get_float(name, fallback); }
    void set(float value) const { hm::prefs().set_float(name, value); }
};

/// One string key.
struct StringKey {
    std::string_view name;
    std::string_view fallback = {};
    std::string get() const { return hm::prefs().get_string(name, fallback); }
    /// With a default of the caller's (for keys whose default is computed at the read).
    std::string get(std::string_view other_fallback) const
    {
        return hm::prefs().get_string(name, other_fallback);
    }
    void set(std::string_view value) const { hm::prefs().set_string(name, value); }
};

/// A family of integer keys: a prefix plus a number.
struct IntKeySeries {
    std::string_view prefix;
    int32_t fallback = 0;
    /// The key of entry n.
    std::string name(int32_t n) const { return numbered_key(prefix, n); }
    int32_t get(int32_t n) const { return hm::prefs().get_int(name(n), fallback); }
    void set(int32_t n, int32_t value) const { hm::prefs().set_int(name(n), value); }
};

// --- campaign ---------------------------------------------------------------------------------

/// 1 once the main menu has written the first-run defaults.
inline constexpr IntKey kFirstTime{"FirstTime", 0};
/// Sound volume: the fill of the sound bar, 0..1 in steps of 0.2 (1.0 after the first run).
inline constexpr FloatKey kVolume{"Volume", 0.0f};
/// Music volume: the fill of the music bar, 0..1 in steps of 0.2 (1.0 after the first run).
inline constexpr FloatKey kMusic{"Music", 0.0f};
/// The sun's shadows, chosen in the settings: 0 (or absent) automatic, by the frame rate; 1 off;
/// 2 low; 3 high.
inline constexpr IntKey kShadows{"Shadows", 0};
/// Price of garage tractor 1; 0 counts as owned (15000 after the first run).
inline constexpr IntKey kTractorPrice01{"tractorPrice_01", 0};
/// Price of garage tractor 2; 0 counts as owned (25000 after the first run).
inline constexpr IntKey kTractorPrice02{"tractorPrice_02", 0};
/// Price of garage tractor 3; 0 counts as owned (45000 after the first run).
inline constexpr IntKey kTractorPrice03{"tractorPrice_03", 0};
/// + campaign level 0..24: 1 locked, 0 (or absent) open.
inline constexpr IntKeySeries kLevelLockState{"lvl_lockstate", 0};
/// Highest level the crop-mode locks and the level buttons treat as open.
inline constexpr IntKey kUnlockedLevels{"UnlockedLevels", 0};
/// The campaign's coin total (a ledger of Wallet).
inline constexpr IntKey kTotalScore{"TotalScore", 0};
/// + tractor number n: the tractor is owned when the value equals n (so tractor 0 always is).
inline constexpr IntKeySeries kUnlocked{"Unlocked", 0};
/// Index of the campaign tractor to drive: into every per-tractor list of the level scene.
inline constexpr IntKey kSelectedVehicle{"SelectedVehicle", 0};
/// 2 once the first-run consent screen has been shown.
inline constexpr IntKey kIsFirstTime{"IsFirstTime", 0};
/// Whether the player answered the consent screen: 0 shown and not yet accepted, 1 accepted;
/// absent (-1) in a save from before it was kept, whose consent screen was passed.
inline constexpr IntKey kConsentAnswered{"game.consent.answered", -1};
/// 1 once the player has rated the game with stars (any number of them).
inline constexpr IntKey kGameRated{"GameRated", 0};

// --- level kit --------------------------------------------------------------------------------

/// Highest open kit level index.
inline constexpr IntKey kTotalLevelsUnlocked{"TotalLevelsUnlocked", 0};
/// Kit level to play.
inline constexpr IntKey kSelectedLevel{"SelectedLevel", 0};
/// 1 once a kit level scene has started since the kit main menu last started.
inline constexpr IntKey kComingFromGP{"ComingFromGP", 0};
/// The kit's coin ledger.
inline constexpr IntKey kTotalCoinsEarned{"TotalCoinsEarned", 0};
/// 1 once the kit's starting balance has been granted.
inline constexpr IntKey kFirstTimeComing1{"FirstTimeComing_1", 0};
/// + kit player n: 1 when owned.
inline constexpr IntKeySeries kUnlockedPlayer{"UnlockedPlayer", 0};
/// Kit player chosen to play.
inline constexpr IntKey kCurrentSelectedPlayer{"currentSelectedPlayer", 0};
/// Kit sound-effects volume, 0..1; never written, so it reads 1.0.
inline constexpr FloatKey kSFXVol{"SFXVol", 1.0f};
/// Kit global volume, 0..1; never written, so it reads 1.0.
inline constexpr FloatKey kVol{"Vol", 1.0f};

// --- rewards ----------------------------------------------------------------------------------

/// Coins of the wallet GameData.
inline constexpr IntKey kTotalCoins{"totalCoins", 0};
/// Gems of the wallet GameData.
inline constexpr IntKey kGems{"Gems", 0};
/// Reward-box rewards paid in the current cycle, 0..6.
inline constexpr IntKey kCurrentRewardIndex{"CurrentRewardIndex", 0};
/// Local date and time the sixth reward of the cycle was paid, or "" after a reset. Its
/// default is the current local date and time as text: read it with get(now_text).
inline constexpr StringKey kRewardsCompletionDateTime{"RewardsCompletionDateTime", ""};
/// Running total of every claimed timed reward.
inline constexpr IntKey kMyRewardKey{"MY_REWARD_KEY", 0};

// --- level HUD --------------------------------------------------------------------------------
// The HUD's own settings, under the game's prefix "game." (the "hm." prefix is the engine's).

/// The HUD's size: 0 small, 1 normal, 2 large.
inline constexpr IntKey kHudScale{"game.hud.scale", 1};
/// The on-screen driving controls: 0 the steering slider with GAS and BRAKE pedals, 1 the
/// square pad with BRAKE.
inline constexpr IntKey kHudControls{"game.hud.controls", 0};
/// Where the player dropped an on-screen control, in canvas units: "game.hud.<control>.x" and
/// "game.hud.<control>.y".
inline std::string hud_place_key(std::string_view control, std::string_view axis)
{
    std::string key = "game.hud.";
    key += control;
    key += '.';
    key += axis;
    return key;
}

// --- level stars ------------------------------------------------------------------------------
// The stars a won level earned, under the game's prefix. -1 (absent) means no count was ever
// kept, as in a save made before stars were counted.

/// + campaign level 0..24: the best stars the level earned, 1..3; 0 once known to be unwon.
inline constexpr IntKeySeries kLevelStars{"game.level_stars", -1};
/// + kit level: the best stars the level earned, 1..3; 0 once known to be unwon.
inline constexpr IntKeySeries kKitLevelStars{"game.kit_level_stars", -1};

// --- field work -------------------------------------------------------------------------------
// The player's guidance lines and route scores, under the game's prefix.

/// The guidance lines on the field: 1 on, 0 off as the player last chose in a pause dialog;
/// -1 (absent) until then, when each level shows them by its own default.
inline constexpr IntKey kGuidance{"game.guidance", -1};
/// + campaign level 0..24: the best route score a won field level earned, 1..100 (% of par);
/// -1 (absent) when none was kept.
inline constexpr IntKeySeries kRouteBest{"game.route_best", -1};

// --- diagnostics ------------------------------------------------------------------------------

/// + n = 0..4: test values of PREFS, 0 or 1.
inline constexpr IntKeySeries kTestPref{"TestPref", 0};
