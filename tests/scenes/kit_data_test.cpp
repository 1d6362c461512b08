// The kit's tables from data/kit.json: the shipped file reads, and a bad entry is refused with
// its place and what is wrong, whatever the game could not draw or play.
#include "scenes/kit_parts.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Each call opens and parses the file again, so every caller gets a document of its own: the
// bad-entry test can spoil one per case and the next case still starts from the shipped tables. If
// the file can't be opened the text stays empty, and parse throws on empty text, so the test fails
// there rather than going on with an empty document.
nlohmann::json shipped()
{
    std::ifstream in(std::string(HM_SOURCE_DATA_DIR) + "/kit.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

TEST(KitData, TheShippedTablesRead)
{
    std::string error;
    auto data = scenes::kit::parse_kit(shipped(), error);
    // Fatal, because the lines below read through data; the parser's own message is printed to say
    // which entry was refused.
    ASSERT_TRUE(data) << error;
    EXPECT_EQ(data->players.size(), 4u);
    EXPECT_EQ(data->levels.size(), 8u);
    // Six is the parser's rule as well as the file's content: the five-rewards case below is
    // refused with "expected 6 to 6 entries". The four players are only what the file holds, since
    // 1 to 32 are accepted.
    EXPECT_EQ(data->box_rewards.size(), 6u);
    for (const auto& level : data->levels) {
        EXPECT_FALSE(level.points.empty()) << level.name;
    }
}

TEST(KitData, ABadEntryNamesThePlaceAndWhatIsWrong)
{
    using nlohmann::json;
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table can't capture anything; each
        // changes the document it is handed, in place.
        void (*spoil)(json&);
        // Looked for anywhere inside the error, so it may stop before the ", found ..." part.
        const char* message;
    };
    // The cases lean on the order of the shipped tables: levels[1] has to be a delivery (at least
    // 2 points, where levels[0] needs 1) and levels[2] a park level with a bay to erase.
    // Reordering kit.json means choosing these indexes again.
    const Case cases[] = {
        {"no gates", [](json& d) { d["levels"][0]["points"] = json::array(); },
         "levels[0].points: expected 1 to 64 entries, found 0"},
        {"100,000 gates",
         [](json& d) {
             // Every one of the 100,000 entries is a well-formed point on the farm, so only their
             // number can be refused.
             d["levels"][0]["points"] = json(std::vector<json>(100000, {0, 0, 0}));
         },
         "levels[0].points: expected 1 to 64 entries, found 100000"},
        {"a delivery with one point",
         [](json& d) {
             // The double braces make a list of one point, [[10, 0, -12]], not a list of three
             // numbers. The point itself is within -55..55, so the count is the only fault.
             d["levels"][1]["points"] = {{10, 0, -12}};
         },
         "levels[1].points: expected 2 to 64 entries, found 1"},
        {"a gate off the farm",
         [](json& d) {
             d["levels"][3]["points"][2] = {2000, 0, 0};
         },
         "levels[3].points[2][0]: expected a number in -55..55, found 2000"},
        {"a start off the farm",
         [](json& d) {
             d["levels"][0]["start"] = {0, 0, -1e9};
         },
         "levels[0].start[2]: expected a number in -55..55"},
        {"a park level without its bay", [](json& d) { d["levels"][2].erase("bay"); },
         "levels[2].bay: missing"},
        {"an unknown kind", [](json& d) { d["levels"][0]["kind"] = "race"; },
         "levels[0].kind: expected \"checkpoints\", \"deliver\" or \"park\""},
        {"a time of 1e9 s", [](json& d) { d["levels"][4]["time"] = 1e9; },
         "levels[4].time: expected a number in 0..3600"},
        {"a negative time", [](json& d) { d["levels"][4]["time"] = -1; },
         "levels[4].time: expected a number in 0..3600"},
        {"a timed reward waiting 1e9 minutes",
         [](json& d) { d["timed_rewards"][0]["wait_minutes"] = 1e9; },
         "timed_rewards[0].wait_minutes: expected a whole number in 1..44640"},
        {"a reward box waiting 1e9 minutes", [](json& d) { d["reward_box"]["wait_minutes"] = 1e9; },
         "reward_box.wait_minutes: expected a number in 0..44640"},
        {"five box rewards", [](json& d) { d["reward_box"]["rewards"].erase(5); },
         "reward_box.rewards: expected 6 to 6 entries, found 5"},
        {"no timed rewards", [](json& d) { d["timed_rewards"] = json::array(); },
         "timed_rewards: expected 1 to 16 entries, found 0"},
        {"no players", [](json& d) { d["players"] = json::array(); },
         "players: expected 1 to 32 entries, found 0"},
        {"a colour past 255", [](json& d) { d["players"][1]["color"][2] = 300; },
         "players[1].color[2]: expected a whole number in 0..255, found 300"},
        {"a weightless player", [](json& d) { d["players"][0]["mass"] = 0; },
         "players[0].mass: expected a number in 100..100000, found 0"},
        {"a price as text", [](json& d) { d["players"][2]["price"] = "free"; },
         "players[2].price: expected a whole number"},
        {"a name that is a number", [](json& d) { d["levels"][5]["name"] = 5; },
         "levels[5].name: expected a text"},
        {"a tree 5 km out",
         [](json& d) {
             // Trees have a wider range than gates, -1000..1000 against -55..55, so scenery may
             // stand beyond the farm and it takes a value such as 5000 to be refused.
             d["levels"][6]["trees"][0] = {5000, 0, 0};
         },
         "levels[6].trees[0][0]: expected a number in -1000..1000"},
        {"a reward in the billions", [](json& d) { d["levels"][0]["reward"] = 3e9; },
         "levels[0].reward: expected a whole number in 0..1e+06"},
        {"not an object", [](json& d) { d = json::array(); }, "the top level: expected an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh document per case keeps one case's damage out of the next, so each error has a
        // single cause.
        json doc = shipped();
        c.spoil(doc);
        std::string error;
        EXPECT_FALSE(scenes::kit::parse_kit(doc, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

} // namespace
