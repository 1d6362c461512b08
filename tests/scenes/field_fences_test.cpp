// Every field's fence stands open on one side only, the side the road from the yard reaches:
// the tractor comes from the yard, so a gap anywhere else sends it round the field.
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "scenes/campaign_data.hpp"
#include "scenes/gameplay_parts.hpp"
#include "support/shipped_campaign.hpp"

namespace {

TEST(FieldFences, EachFieldOpensTheOneSideTheRoadFromTheYardReaches)
{
    using scenes::gameplay::fence_side_open;
    const scenes::CampaignData d = hm::test::shipped_campaign();
    ASSERT_EQ(d.fields.size(), 5u);
    const std::array<glm::vec2, 4> sides = {glm::vec2(1, 0), glm::vec2(-1, 0), glm::vec2(0, 1),
                                            glm::vec2(0, -1)};
    for (const scenes::FieldLayout& f : d.fields) {
        SCOPED_TRACE(f.area);
        const float hx = f.size.x * 0.5f + scenes::gameplay::kFenceSide;
        const float hz = f.size.y * 0.5f + scenes::gameplay::kFenceEnd;
        // Where the straight line from the yard's middle to the field's centre crosses the
        // fence ring: the nearer of the two faces it heads for.
        const glm::vec2 toward_yard = -glm::normalize(f.center);
        const float tx = std::abs(toward_yard.x) > 1e-6f ? hx / std::abs(toward_yard.x) : 1e9f;
        const float tz = std::abs(toward_yard.y) > 1e-6f ? hz / std::abs(toward_yard.y) : 1e9f;
        const glm::vec2 crossed = tx < tz ? glm::vec2(std::copysign(1.0f, toward_yard.x), 0)
                                          : glm::vec2(0, std::copysign(1.0f, toward_yard.y));
        int open = 0;
        for (const glm::vec2& side : sides) {
            const bool is_open = fence_side_open(f.center, side);
            open += is_open ? 1 : 0;
            EXPECT_EQ(is_open, side == crossed) << "side " << side.x << "," << side.y;
        }
        EXPECT_EQ(open, 1);
    }
}

} // namespace
