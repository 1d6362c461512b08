/*
 * Runs app::load_input_config on files in a temporary directory and checks what it leaves in the
 * bindings, writes to disk and logs. One test gives it a path with no file, the other a file that
 * mixes good and bad entries. Together they show that each action is judged by itself: one bad
 * entry costs only that action its remapping, and the rest of the file still counts.
 */
#include "app/input_config.hpp"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "support/test_world.hpp"

namespace {

TEST(InputConfig, AMissingFileIsWrittenWithTheDefaults)
{
    hm::test::TempDir dir("input");
    ASSERT_FALSE(dir.path().empty());
    const auto file = dir.path() / "input.json";
    hm::Input::Bindings b;
    app::load_input_config(file, b);
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"forward\""), std::string::npos);
    EXPECT_NE(text.find("\"w\""), std::string::npos);
    EXPECT_EQ(b.forward[0], hm::Key::W);
}

TEST(InputConfig, RemapsWhatItCanAndKeepsTheDefaultForABadEntry)
{
    hm::test::TestWorld world; // the log the loader writes to
    hm::test::TempDir dir("input");
    ASSERT_FALSE(dir.path().empty());
    const auto file = dir.path() / "input.json";
    std::ofstream(file) << R"({"forward": ["up"], "left": ["q", "x"], "right": ["nosuchkey"],
                               "brake": "space"})";
    hm::Input::Bindings b;
    app::load_input_config(file, b);
    EXPECT_EQ(b.forward[0], hm::Key::Up);
    // A list of one name fills the first slot and leaves the second at None.
    EXPECT_EQ(b.forward[1], hm::Key::None);
    EXPECT_EQ(b.left[0], hm::Key::Q);
    EXPECT_EQ(b.left[1], hm::Key::X);
    EXPECT_EQ(b.right[0], hm::Key::D);     // unknown key: the default stays
    EXPECT_EQ(b.brake[0], hm::Key::Space); // not a list: the default stays
    // A part of a line is enough, so the message may carry other words around it.
    auto logged = [&](std::string_view part) {
        for (const auto& l : world.log().lines()) {
            if (l.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(logged("\"right\" names an unknown key \"nosuchkey\""));
    EXPECT_TRUE(logged("\"brake\" wants a list"));
}

} // namespace
