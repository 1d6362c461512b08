/*
 * Checks scenes::parse_campaign against the campaign data the game ships. The unchanged document
 * must parse and meet the table sizes, field limits and coin total; copies spoiled in one place
 * each must be refused with an error that names the spot. Each test reads the document afresh
 * through shipped(), so an edit made for one case can't reach another. The last test checks the
 * result titles on their own, without the document.
 */
#include "scenes/campaign_data.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// A missing or unreadable file leaves the text empty, and parse throws on empty text, so the test
// fails there instead of running on an empty document.
nlohmann::json shipped()
{
    std::ifstream in(std::string(HM_SOURCE_DATA_DIR) + "/campaign.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str());
}

TEST(CampaignData, TheShippedTablesCoverEveryLevel)
{
    std::string error;
    auto data = scenes::parse_campaign(shipped(), error);
    ASSERT_TRUE(data) << error;
    ASSERT_EQ(data->levels.size(), 25u);
    ASSERT_EQ(data->fields.size(), 5u);
    ASSERT_EQ(data->tractors.size(), 4u);
    int coins = 0;
    for (size_t n = 0; n < data->levels.size(); ++n) {
        const auto& l = data->levels[n];
        coins += l.score;
        // Levels run in groups of five and the last of each group, at indices 4, 9, 14, 19 and 24,
        // is a bale level, so it is judged by its bales and not by rows and columns.
        if (n % 5 == 4) {
            EXPECT_GE(l.bales.size(), 6u) << n;
            EXPECT_LE(l.bales.size(), 20u) << n;
        } else {
            // Every field fits inside its crop's area.
            const auto& f = data->fields[n / 5];
            // Columns run along x and rows along the field's second size, which glm calls y. Level
            // 7, for example, is measured against fields[1], since 7 / 5 is 1.
            EXPECT_LE(l.cols * data->patch_size, f.size.x) << n;
            EXPECT_LE(l.rows * data->patch_size, f.size.y) << n;
        }
    }
    EXPECT_EQ(data->levels[0].cols * data->levels[0].rows, 42);
    // Index 23 is the last field level, as index 24 delivers bales.
    EXPECT_EQ(data->levels[23].cols * data->levels[23].rows, 396);
    // The coins of the whole campaign buy every tractor of the garage.
    EXPECT_GE(coins, 15000 + 25000 + 45000);
}

TEST(CampaignData, ABadEntryNamesThePlaceAndWhatIsWrong)
{
    // The spoil functions capture nothing, so a plain function pointer can hold them. The message
    // is searched for as a part of the error, which lets a case give just the beginning where the
    // rest depends on the shipped numbers.
    struct Case {
        const char* what;
        void (*spoil)(nlohmann::json&);
        const char* message;
    };
    // Indices in the messages count from 0, as in the document. Several cases sit just past a
    // limit, such as 2001 against 2000, so a limit that moves shows up here.
    const Case cases[] = {
        {"score as text", [](nlohmann::json& d) { d["levels"][3]["score"] = "lots"; },
         "levels[3].score: expected an integer"},
        {"missing objective", [](nlohmann::json& d) { d["levels"][7].erase("objective"); },
         "levels[7].objective: missing"},
        {"24 levels", [](nlohmann::json& d) { d["levels"].erase(24); },
         "levels: expected 25 entries, found 24"},
        {"three tractors", [](nlohmann::json& d) { d["tractors"].erase(3); },
         "tractors: expected 4 entries, found 3"},
        {"four crop fields", [](nlohmann::json& d) { d["fields"].erase(4); },
         "fields: expected 5 entries, found 4"},
        {"negative field", [](nlohmann::json& d) { d["levels"][0]["field"]["cols"] = -2; },
         "levels[0].field.cols: -2 is outside 1..64"},
        {"bale without z", [](nlohmann::json& d) { d["levels"][4]["bales"][0] = {1.0}; },
         "levels[4].bales[0]: expected two numbers [x, z]"},
        {"not an object", [](nlohmann::json& d) { d = nlohmann::json::array(); },
         "the top level: expected an object"},
        {"tractor without physics", [](nlohmann::json& d) { d["tractors"][1].erase("physics"); },
         "tractors[1].physics: missing"},
        {"weightless tractor",
         [](nlohmann::json& d) { d["tractors"][2]["physics"]["mass_kg"] = 0; },
         "tractors[2].physics.mass_kg: 0 is outside 100..100000"},
        {"a pond 2001 m out", [](nlohmann::json& d) { d["water"][1]["x"] = 2001; },
         "water[1].x: 2001 is outside -2000..2000"},
        {"a field of size 0",
         [](nlohmann::json& d) {
             // A braced list that doesn't consist of name and value pairs becomes a JSON array, so
             // this writes [0, 30].
             d["fields"][0]["size"] = {0, 30};
         },
         "fields[0].size: [0, 30] is not a size above 0"},
        {"a field of negative size", [](nlohmann::json& d) { d["fields"][2]["size"][1] = -5; },
         "fields[2].size: "},
        {"water of negative size", [](nlohmann::json& d) { d["water"][0]["d"] = -18; },
         "water[0] [w, d]: [420, -18] is not a size above 0"},
        {"a field the patches overflow",
         [](nlohmann::json& d) { d["levels"][1]["field"]["cols"] = 64; }, "levels[1].field: 64 x "},
        {"a start 1,000 km out", [](nlohmann::json& d) { d["levels"][2]["start"]["x"] = 1e6; },
         "levels[2].start.x: 1e+06 is outside -2000..2000"},
        {"a bale 5 km out",
         [](nlohmann::json& d) {
             // Both numbers are valid in form; the distance of 5000 m is what gets the bale
             // refused.
             d["levels"][9]["bales"][0] = {5000, 0};
         },
         "levels[9].bales[0]: [5000, 0] is more than 2000 m from the farm's centre"},
        {"a letter pause of an hour", [](nlohmann::json& d) { d["letter_pause"] = 3600; },
         "letter_pause: 3600 is outside 0..1"},
        {"flat body",
         [](nlohmann::json& d) {
             // Two numbers where three are needed, so the count is refused before any size could
             // be judged.
             d["tractors"][0]["physics"]["body_size"] = {2, 1};
         },
         "tractors[0].physics.body_size: expected three numbers"},
    };
    for (const Case& c : cases) {
        // A new copy for each case: spoiling a shared one would leave earlier faults in place, and
        // the error could then name the wrong entry.
        nlohmann::json doc = shipped();
        c.spoil(doc);
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(scenes::parse_campaign(doc, error)) << c.what;
        // Being refused is not enough; a document turned down for some other reason fails here.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

// The counterpart of the 2001 case above: the range includes its end, so exactly 2000 must parse.
TEST(CampaignData, APondAtTheEdgeOfTheRangeIsKept)
{
    nlohmann::json doc = shipped();
    doc["water"][1]["x"] = 2000;
    std::string error;
    auto data = scenes::parse_campaign(doc, error);
    ASSERT_TRUE(data) << error;
    // Exact comparison works because a float holds 2000 without rounding.
    EXPECT_EQ(data->water[1].center.x, 2000.0f);
}

// Slots follow the same cycle of five as the levels, with slot 4 for the bales.
TEST(CampaignData, TheResultTitleNamesTheJob)
{
    const std::pair<int, const char*> cases[] = {{0, "FIELD PLOUGHED!"},
                                                 {1, "FIELD SEEDED!"},
                                                 {2, "FIELD SPRAYED!"},
                                                 {3, "FIELD HARVESTED!"},
                                                 {4, "BALES DELIVERED!"}};
    for (const auto& [slot, title] : cases) {
        EXPECT_EQ(scenes::result_title(slot), title) << slot;
    }
}

} // namespace
