// Damaged data files (campaign, kit, links, the player's input.json): a number beyond a double,
// nesting 70,000 deep, text that is not JSON, a 100 MB file. Each read ends in one error that
// names the file and the place, and the game goes on with that file's fallback: the campaign
// stops the start with that message, the kit plays its built-in tables, the links use the
// built-in addresses, the input keeps the default keys. Nothing crashes or throws.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "app/game.hpp"
#include "app/input_config.hpp"
#include "frontend/Links.hpp"
#include "hardening_support.hpp"
#include "platform/core/data_files.hpp"
#include "platform/core/log.hpp"
#include "scenes/campaign_data.hpp"
#include "scenes/kit_parts.hpp"

namespace fs = std::filesystem;

namespace {

struct Damage {
    const char* name;
    std::string text;
    const char* place;  ///< ":line:column" the error must name ("" for the size refusal)
    const char* says;   ///< part of the error
    uintmax_t size = 0; ///< a sparse file of this size instead of `text`
};

std::vector<Damage> damages()
{
    const size_t deep = 70000;
    return {
        {"number beyond a double", "{\n  \"patch_size\": 4e400\n}", ":2:17:", "number overflow"},
        {"nested 70000 deep", std::string(deep, '[') + std::string(deep, ']'),
         ":1:65:", "nested deeper than 64"},
        {"not JSON", "{\"a\": 1,\n\"b\" }", ":2:5:", "syntax error"},
        {"100 MB file", "", "", "larger than 4 MB", uintmax_t{100} << 20},
    };
}

void write(const fs::path& file, const Damage& d)
{
    fs::remove(file);
    std::ofstream(file, std::ios::binary) << d.text;
    if (d.size) {
        fs::resize_file(file, d.size);
    }
}

/// A copy of the game's data folder in which one file is damaged, read through HM_DATA_DIR.
struct DataFolder {
    hardening::TempDir dir{"datafiles"};
    DataFolder()
    {
        // From the source tree: a death test's child inherits HM_DATA_DIR naming the parent's
        // damaged copy.
        fs::copy(HM_SOURCE_DATA_DIR, dir.path(), fs::copy_options::recursive);
        ::setenv("HM_DATA_DIR", dir.path().c_str(), 1);
    }
    ~DataFolder() { ::unsetenv("HM_DATA_DIR"); }
};

TEST(DataFiles, EveryDamageIsOneErrorWithTheFileAndThePlace)
{
    hardening::TempDir dir("datatext");
    ASSERT_FALSE(dir.path().empty());
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.name);
        const fs::path file = dir.path() / "input.json";
        write(file, d);
        std::string error;
        EXPECT_FALSE(hm::read_data_file(file, error));
        EXPECT_EQ(error.rfind(file.string() + d.place, 0), 0u) << error;
        EXPECT_NE(error.find(d.says), std::string::npos) << error;
    }
    // A folder and a device are not data files; the depth limit itself is allowed.
    std::string error;
    EXPECT_FALSE(hm::read_data_file(dir.path(), error));
    EXPECT_NE(error.find("not a file"), std::string::npos) << error;
    EXPECT_FALSE(hm::read_data_file("/dev/zero", error));
    EXPECT_NE(error.find("not a file"), std::string::npos) << error;
    const std::string at_limit = std::string(64, '[') + std::string(64, ']');
    EXPECT_TRUE(hm::parse_data_text(at_limit, "x", error)) << error;
    EXPECT_TRUE(hm::parse_data_text(R"({"s": "[[[[ inside a string"})", "x", error)) << error;
}

TEST(DataFiles, TheCampaignRefusesToStartWithTheMessage)
{
    DataFolder data;
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.name);
        write(data.dir.path() / "campaign.json", d);
        std::string error;
        EXPECT_FALSE(scenes::load_campaign(error));
        EXPECT_NE(error.find("campaign.json"), std::string::npos) << error;
        EXPECT_NE(error.find(d.says), std::string::npos) << error;
    }
}

TEST(DataFiles, LinksFallBackToTheBuiltInAddresses)
{
    DataFolder data;
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.name);
        write(data.dir.path() / "links.json", d);
        frontend::ReloadLinks();
        const auto& links = frontend::Links();
        EXPECT_EQ(links.privacy, frontend::DefaultLinks().privacy);
        EXPECT_EQ(links.share, frontend::DefaultLinks().share);
    }
    frontend::ReloadLinks();
}

TEST(DataFiles, InputKeepsTheDefaultKeys)
{
    hardening::TempDir dir("inputfile");
    ASSERT_FALSE(dir.path().empty());
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.name);
        write(dir.path() / "input.json", d);
        hm::Input::Bindings keys;
        keys.forward[0] = hm::Key::Up; // a binding the file must not change
        app::load_input_config(dir.path() / "input.json", keys);
        EXPECT_EQ(keys.forward[0], hm::Key::Up);
        EXPECT_EQ(keys.brake[0], hm::Key::Space);
    }
}

TEST(DataFiles, TheKitPlaysItsBuiltInTables)
{
    // The kit reads its tables once per process: each damage is read in a child of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Damage& d : damages()) {
        SCOPED_TRACE(d.name);
        DataFolder data;
        write(data.dir.path() / "kit.json", d);
        EXPECT_EXIT(
            {
                const auto& tables = scenes::kit::data();
                std::exit(!tables.players.empty() && !tables.levels.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST(DataFiles, APondAtTheEdgeOfTheRangeIsDrawnAndPlayed)
{
    // 2 km out the renderer's cell numbers overflowed an int as they were hashed (caught by
    // the sanitizer run).
    {
        DataFolder data;
        const fs::path file = data.dir.path() / "campaign.json";
        std::string error;
        auto doc = hm::read_data_file(file, error);
        ASSERT_TRUE(doc) << error;
        (*doc)["water"][1]["x"] = 2000;
        std::ofstream(file, std::ios::trunc) << doc->dump();
        ASSERT_TRUE(scenes::load_campaign(error)) << error;
        hardening::TempDir dir("pond2km");
        app::Options o = hardening::headless_game(dir.path() / "data");
        o.scene = "GamePlay";
        o.frames = 120;
        app::Game game(o);
        EXPECT_EQ(game.run(), 0);
        for (const auto& line : game.engine().log().lines()) {
            EXPECT_EQ(line.rfind("Error in ", 0), std::string::npos) << line;
        }
        game.shutdown();
    }
    std::string error;
    ASSERT_TRUE(scenes::load_campaign(error)) << error; // the shipped tables for what follows
}

TEST(DataFiles, AKitTableTheGameCannotPlayGivesTheBuiltInTablesAndNamesTheField)
{
    // Each was read and played before: no gates won the first level at once and paid its 500,
    // 100,000 gates took 80 s and 5 GB to lay out, a wait of 1e9 minutes overflowed the clock.
    struct Case {
        const char* what;
        const char* from; // the shipped text to replace
        const char* to;
        const char* field;
    };
    const Case cases[] = {
        {"no gates", R"("points": [[0, 0, -10], [18, 0, 12], [-6, 0, 34]])", R"("points": [])",
         "levels[0].points: expected 1 to 64 entries, found 0"},
        {"a wait of 1e9 minutes", R"("amount": 100, "wait_minutes": 30)",
         R"("amount": 100, "wait_minutes": 1e9)", "timed_rewards[0].wait_minutes"},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder data;
        const fs::path file = data.dir.path() / "kit.json";
        std::ifstream in(file);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << "the shipped kit.json changed";
        text.replace(at, std::string_view(c.from).size(), c.to);
        std::ofstream(file, std::ios::trunc) << text;
        const std::string line = "data: " + file.string() + ": " + c.field;
        EXPECT_EXIT(
            {
                const auto& tables = scenes::kit::data();
                bool told = false;
                for (std::string_view l : hm::log().lines()) {
                    told = told || l.starts_with(line);
                }
                const bool built_in = tables.levels[0].name == "Level 1";
                std::exit(told && built_in && !tables.levels[0].points.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
