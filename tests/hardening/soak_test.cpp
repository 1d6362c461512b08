// A long random session: clicks on whatever is active, random keys and random driving,
// through every scene in turn and wherever the clicks lead. Nothing may crash, throw out of a
// component or leak, and once the game has warmed up its resident memory must stay flat.
//
// CI plays a short session and only reports the memory; scripts/soak plays a million frames
// under the sanitizers (HM_SOAK=1, HM_SOAK_FRAMES) and fails on growth.

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "hardening_support.hpp"
#include "monkey.hpp"
#include "progress/General.hpp"
#include "scenes/front_scenes.hpp"
#include "scenes/gameplay_scene.hpp"
#include "scenes/kit_builders.hpp"
#include "scenes/scenes.hpp"

namespace fs = std::filesystem;

namespace {

TEST(Soak, RandomPlayAcrossEveryScene)
{
    const int64_t frames = hardening::env_int("HM_SOAK_FRAMES", 20000);
    // Frames in each scene of the round before the next one is loaded.
    const int64_t scene_span = hardening::env_int("HM_SOAK_SCENE_FRAMES", 1500);
    const double warmup_seconds =
        static_cast<double>(hardening::env_int("HM_SOAK_WARMUP_SECONDS", 60));
    const long allowed_growth_kib = hardening::env_int("HM_SOAK_RSS_GROWTH_MB", 8) * 1024;
    const int64_t sample_every = 1000;
    const uint64_t seed = hardening::test_seed(2026);

    // The game starts on the boot scene, which nothing in the game loads again (a second one
    // adds a second fade overlay that outlives every scene); the round takes the others.
    const std::vector<std::string> scene_names{
        scenes::kMenuScene,      scenes::kGamePlayScene,    scenes::kKitSplashScene,
        scenes::kit::kMenuScene, scenes::kit::kLevelsScene, scenes::kit::kStoreScene,
        scenes::kit::kGameScene,
    };
    constexpr int32_t kLevels = 25;
    // The warm-up lasts a minute and at least until GamePlay has run every level once (their
    // sizes differ, and so does the heap each one needs).
    const int64_t warmup_frames = static_cast<int64_t>(scene_names.size()) * kLevels * scene_span;

    hardening::TempDir dir("soak");
    ASSERT_FALSE(dir.path().empty());
    app::Options o;
    o.headless = true;
    o.data_dir = dir.path() / "data";
    o.seed = seed;
    app::Game game(o);
    game.engine().log().set_echo(false);
    hm::SceneManager& sm = game.engine().scenes();
    hardening::Monkey monkey(seed);

    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto kept = [&sm] { return sm.persistent().objects().size(); };
    const long rss_start = hardening::rss_kib();
    long rss_warm = 0;       // highest resident memory during the warm-up
    long rss_after = 0;      // highest resident memory after it
    int64_t warm_frame = -1; // the first frame after the warm-up
    size_t kept_warm = 0;    // objects that outlive scene loads, at the end of the warm-up
    int64_t loads = 0, errors = 0;
    std::string first_error;
    size_t next_scene = 0;
    int32_t next_level = 0;

    for (int64_t f = 1; f <= frames; ++f) {
        if (f % scene_span == 0) {
            const std::string& name = scene_names[next_scene % scene_names.size()];
            ++next_scene;
            if (name == scenes::kGamePlayScene) {
                General::CurrentLevel = next_level++ % kLevels;
            }
            sm.load(name);
            ++loads;
        }
        switch (monkey.pick(12)) {
        case 0:
        case 1:
            monkey.click(game);
            break;
        case 2:
            monkey.key(game);
            break;
        case 3:
            monkey.drive(game);
            break;
        default:
            break;
        }
        game.frame();
        game.engine().platform().clear_quit(); // the quit buttons: play on
        // The log is read and emptied every frame (it keeps a bounded tail anyway).
        for (const auto& line : game.engine().log().lines()) {
            if (line.rfind("Error in ", 0) == 0 || line.find("failed to build") != line.npos) {
                if (errors++ == 0) {
                    first_error = std::string(line) + " (frame " + std::to_string(f) +
                                  ", last click " + monkey.last_click + ")";
                }
            }
        }
        game.engine().log().clear();

        if (f % sample_every == 0) {
            const long rss = hardening::rss_kib();
            if (f % 100000 == 0) {
                // The heap in use (zero under the sanitizers, whose allocator keeps its own
                // books) tells a leak from a heap that holds on to freed pages.
                const struct mallinfo2 heap = ::mallinfo2();
                std::printf("soak: frame %lld, %.0f s, RSS %.1f MB, heap in use %.1f MB, %s "
                            "(%zu objects, %zu kept across loads, %zu sequences)\n",
                            static_cast<long long>(f), seconds(), rss / 1024.0,
                            static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0),
                            sm.active_name().c_str(),
                            sm.active() ? sm.active()->objects().size() : 0, kept(),
                            game.engine().running_sequences());
                std::fflush(stdout);
            }
            if (seconds() < warmup_seconds || f <= warmup_frames) {
                rss_warm = std::max(rss_warm, rss);
            } else {
                if (warm_frame < 0) {
                    warm_frame = f;
                    kept_warm = kept();
                }
                rss_after = std::max(rss_after, rss);
            }
        }
    }
    const double total = seconds();
    const long rss_end = hardening::rss_kib();
    const size_t kept_end = kept();
    game.shutdown();

    std::printf("soak: %lld frames in %.1f s (%.0f frames/s), seed %llu\n",
                static_cast<long long>(frames), total, static_cast<double>(frames) / total,
                static_cast<unsigned long long>(seed));
    std::printf("soak: %lld clicks, %lld keys, %lld scene loads, %lld component errors, "
                "%zu objects kept across loads at the end\n",
                static_cast<long long>(monkey.clicks), static_cast<long long>(monkey.keys),
                static_cast<long long>(loads), static_cast<long long>(errors), kept_end);
    std::printf("soak: RSS start %.1f MB, end of warm-up (frame %lld) %.1f MB, highest after "
                "%.1f MB, end %.1f MB\n",
                rss_start / 1024.0, static_cast<long long>(warm_frame), rss_warm / 1024.0,
                rss_after / 1024.0, rss_end / 1024.0);
    std::fflush(stdout);

    EXPECT_EQ(errors, 0) << first_error;
    EXPECT_GE(loads, frames / scene_span);
    if (hardening::soak_run()) {
        ASSERT_GE(warm_frame, 0) << "the run ended inside the warm-up; raise HM_SOAK_FRAMES";
        EXPECT_EQ(kept_end, kept_warm) << "objects that outlive scene loads piled up";
        EXPECT_LE(rss_after - rss_warm, allowed_growth_kib)
            << "resident memory grew after the warm-up";
    }
}

} // namespace
