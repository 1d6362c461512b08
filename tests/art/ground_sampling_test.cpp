// Every texture laid on the ground or a field, as the GPU samples it in a real window (Xvfb and
// Mesa's software OpenGL): with its whole mipmap chain, a filter that uses it, and anisotropic
// filtering, so the furrows seen at a grazing angle neither shimmer nor blur into bands.
#include <cmath>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "art/textures.hpp"
#include "platform/render/render_system.hpp"
#include "platform/render/virtual_display.hpp"
#include "support/test_world.hpp"

namespace {

TEST(GroundTextures, EveryOneHasMipmapsAndAnisotropy)
{
    if (!std::getenv("DISPLAY") && !hm::VirtualDisplay::xvfb_installed()) {
        GTEST_SKIP() << "Xvfb is not installed and there is no DISPLAY";
    }
    std::string error;
    auto display = hm::VirtualDisplay::start_if_needed(&error);
    ASSERT_TRUE(error.empty()) << error;
    hm::test::TestWorld world;
    hm::RenderSystem::Options o;
    o.headless = false;
    o.width = 320;
    o.height = 180;
    o.vsync = false;
    o.hidden = true;
    auto& rs = world.engine().add_system(std::make_unique<hm::RenderSystem>(o));
    ASSERT_TRUE(rs.window_open());
    for (auto make : {art::textures::soil, art::textures::crop_rows, art::textures::grass,
                      art::textures::water, art::textures::stubble, art::textures::cotton}) {
        const auto t = make();
        SCOPED_TRACE(t->name);
        const auto s = rs.texture_sampling(*t);
        ASSERT_TRUE(s.on_gpu);
        EXPECT_TRUE(s.mipmap_filter);
        const int chain = static_cast<int>(std::log2(std::max(t->width, t->height))) + 1;
        EXPECT_EQ(s.levels, chain);
        EXPECT_GT(s.anisotropy, 1.0f);
        EXPECT_LE(t->width, 128) << "no larger than the ground's textures were";
    }
}

} // namespace
