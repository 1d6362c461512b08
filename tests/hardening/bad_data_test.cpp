// Odd saved data: every key of the game holds an extreme value (the lowest and highest
// numbers, NaN and infinities, empty and very long strings, a value of another type) and
// every scene starts on it and is played for a while, with clicks on whatever is active.
// The game must not crash, hang, throw out of a component or trip a sanitizer.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/game.hpp"
#include "frontend/EnableRespectivePanel.hpp"
#include "hardening_support.hpp"
#include "monkey.hpp"
#include "platform/prefs/pref_store.hpp"
#include "progress/General.hpp"
#include "progress/keys.hpp"
#include "scenes/front_scenes.hpp"
#include "scenes/gameplay_scene.hpp"
#include "scenes/kit_builders.hpp"
#include "scenes/scenes.hpp"

namespace fs = std::filesystem;

namespace {

using Value = std::variant<int32_t, float, std::string>;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::string long_text(char c)
{
    return std::string(100 * 1024, c);
}

/// 100 KB of every byte value, invalid UTF-8 and NULs included.
std::string junk_bytes()
{
    std::string s(100 * 1024, '\0');
    std::mt19937 rng(7);
    for (char& c : s) {
        c = static_cast<char>(rng() & 0xff);
    }
    return s;
}

/// What one run writes to the int, float and string keys of the game.
struct Profile {
    const char* name;
    Value for_int;
    Value for_float;
    Value for_string;
};

std::vector<Profile> profiles()
{
    return {
        {"lowest", kMin, -kInf, std::string()},
        {"highest", kMax, kInf, long_text('9')},
        {"negative", -1, -1.0f, std::string("-1")},
        {"nan", 1'000'000'000, kNaN, std::string("NaN")},
        {"past the end", 25, std::numeric_limits<float>::max(), junk_bytes()},
        {"near the edges", kMin + 1, -std::numeric_limits<float>::max(),
         std::string("9999-12-31T23:59:59")},
        {"tiny", 4, std::numeric_limits<float>::denorm_min(), std::string("00/00/0000 99:99:99")},
        {"other type (text)", long_text('x'), kMax, kNaN},
        {"other type (number)", -kInf, std::string(), kMin},
    };
}

/// Every key of the game, with the numbered series over their ranges.
struct Keys {
    std::vector<std::string> ints, floats, strings;
};

Keys game_keys()
{
    Keys k;
    for (const IntKey& key :
         {kFirstTime, kTractorPrice01, kTractorPrice02, kTractorPrice03, kUnlockedLevels,
          kTotalScore, kSelectedVehicle, kIsFirstTime, kGameRated, kTotalLevelsUnlocked,
          kSelectedLevel, kComingFromGP, kTotalCoinsEarned, kFirstTimeComing1,
          kCurrentSelectedPlayer, kTotalCoins, kGems, kCurrentRewardIndex, kMyRewardKey}) {
        k.ints.emplace_back(key.name);
    }
    for (const FloatKey& key : {kVolume, kMusic, kSFXVol, kVol}) {
        k.floats.emplace_back(key.name);
    }
    k.strings.emplace_back(kRewardsCompletionDateTime.name);
    auto series = [&k](const IntKeySeries& s, int first, int last) {
        for (int n = first; n <= last; ++n) {
            k.ints.push_back(s.name(n));
        }
    };
    series(kLevelLockState, 0, 24);
    series(kUnlocked, 0, 3);
    series(kUnlockedPlayer, 0, 3);
    series(kTestPref, 0, 4);
    return k;
}

void put(hm::PrefStore& store, const std::string& key, const Value& v)
{
    if (auto* i = std::get_if<int32_t>(&v)) {
        store.set_int(key, *i);
    } else if (auto* f = std::get_if<float>(&v)) {
        store.set_float(key, *f);
    } else {
        store.set_string(key, std::get<std::string>(v));
    }
}

/// Writes the profile to the store file the game will open.
void write_store(const fs::path& data_dir, const Profile& p)
{
    fs::create_directories(data_dir);
    auto store = hm::PrefStore::open(data_dir / "prefs.db");
    const Keys keys = game_keys();
    for (const auto& k : keys.ints) {
        put(*store, k, p.for_int);
    }
    for (const auto& k : keys.floats) {
        put(*store, k, p.for_float);
    }
    for (const auto& k : keys.strings) {
        put(*store, k, p.for_string);
    }
    ASSERT_TRUE(store->flush());
}

/// Aborts the process with the case's name when one run takes far too long (a hang).
class Watchdog {
  public:
    Watchdog(std::string what, std::chrono::seconds limit) : what_(std::move(what))
    {
        thread_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
                std::fprintf(stderr, "bad data: %s hangs (over %lld s)\n", what_.c_str(),
                             static_cast<long long>(limit.count()));
                std::abort();
            }
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        thread_.join();
    }

  private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread thread_;
};

struct Start {
    std::string scene;
    int32_t panel = 0; ///< EnableRespectivePanel::menuPanelNum
    int32_t level = 0; ///< General::CurrentLevel
    std::string label() const
    {
        return scene + " panel " + std::to_string(panel) + " level " + std::to_string(level);
    }
};

int frames_per_run()
{
    return static_cast<int>(hardening::env_int("HM_BAD_DATA_FRAMES", 300));
}

/// Starts the scene on the profile's data and plays it with clicks, keys and driving.
void play(const Start& start, const Profile& profile, uint64_t seed)
{
    const std::string what = start.label() + " on '" + profile.name + "' data";
    SCOPED_TRACE(what);
    hardening::TempDir dir("bad-data");
    ASSERT_FALSE(dir.path().empty());
    const fs::path data_dir = dir.path() / "data";
    write_store(data_dir, profile);

    Watchdog watchdog(what, std::chrono::seconds(hardening::soak_run() ? 600 : 120));
    EnableRespectivePanel::menuPanelNum = start.panel;
    General::CurrentLevel = start.level;
    app::Options o;
    o.headless = true;
    o.data_dir = data_dir;
    o.scene = start.scene;
    o.seed = seed;
    app::Game game(o);
    game.engine().log().set_echo(false);
    ASSERT_EQ(game.engine().scenes().active_name(), start.scene);

    hardening::Monkey monkey(seed);
    const int frames = frames_per_run();
    for (int f = 1; f <= frames; ++f) {
        game.frame();
        if (f % 20 == 0) {
            monkey.click(game);
        }
        if (f % 45 == 0) {
            monkey.key(game);
        }
        if (f % 60 == 0) {
            monkey.drive(game);
        }
        game.engine().platform().clear_quit(); // a quit button: play on, as a new start would
    }
    EXPECT_FALSE(game.engine().scenes().active_name().empty());
    if (std::getenv("HM_VERBOSE")) {
        std::printf("%s: ended in %s, %lld clicks, last %s\n", what.c_str(),
                    game.engine().scenes().active_name().c_str(), (long long)monkey.clicks,
                    monkey.last_click.c_str());
    }
    game.shutdown();
    for (const auto& line : game.engine().log().lines()) {
        EXPECT_EQ(line.rfind("Error in ", 0), std::string::npos)
            << line << " (last click " << monkey.last_click << ")";
        EXPECT_EQ(line.find("failed to build"), std::string::npos) << line;
    }
}

void play_all(const std::vector<Start>& starts, bool every_profile)
{
    const auto all = profiles();
    const uint64_t seed = hardening::test_seed(11);
    for (size_t i = 0; i < starts.size(); ++i) {
        if (every_profile || hardening::soak_run()) {
            for (size_t p = 0; p < all.size(); ++p) {
                play(starts[i], all[p], seed + i * 31 + p);
            }
        } else {
            // Each start meets two profiles; over the series every profile comes up.
            play(starts[i], all[i % all.size()], seed + i);
            play(starts[i], all[(i + 4) % all.size()], seed + i + 1000);
        }
    }
}

TEST(BadData, BootAndEveryMenuPanel)
{
    std::vector<Start> starts{{scenes::kBootScene}};
    for (int32_t panel : {0, 1, 2, 3, -1, kMin, kMax}) {
        starts.push_back({scenes::kMenuScene, panel});
    }
    play_all(starts, true);
}

TEST(BadData, GamePlayOnEveryLevel)
{
    std::vector<Start> starts;
    for (int32_t level = 0; level <= 24; ++level) {
        starts.push_back({scenes::kGamePlayScene, 0, level});
    }
    // The mission selection starts the level "UnlockedLevels" names, so saved data reaches
    // the level number too.
    for (int32_t level : {-1, 25, kMin, kMax}) {
        starts.push_back({scenes::kGamePlayScene, 0, level});
    }
    play_all(starts, false);
}

TEST(BadData, EveryKitScene)
{
    std::vector<Start> starts;
    for (const char* scene :
         {scenes::kKitSplashScene, scenes::kit::kMenuScene, scenes::kit::kLevelsScene,
          scenes::kit::kStoreScene, scenes::kit::kGameScene}) {
        starts.push_back({scene});
    }
    play_all(starts, true);
}

} // namespace
