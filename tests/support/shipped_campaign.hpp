#pragma once
// The campaign tables as the game ships them, read from the source tree.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "scenes/campaign_data.hpp"

namespace hm::test {

/// The shipped data/campaign.json parsed; a test failure (and empty tables) if it does not parse.
inline scenes::CampaignData shipped_campaign()
{
    std::ifstream in(std::string(HM_SOURCE_DATA_DIR) + "/campaign.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto data = scenes::parse_campaign(nlohmann::json::parse(text.str()), error);
    EXPECT_TRUE(data) << error;
    return data ? *data : scenes::CampaignData{};
}

} // namespace hm::test
