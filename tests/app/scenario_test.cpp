#include "app/scenario.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ScenarioWords, QuotesCommentsAndEscapes)
{
    struct Case {
        const char* line;
        std::vector<std::string> words;
        bool ok;
    };
    const Case cases[] = {
        {"click Canvas/Play", {"click", "Canvas/Play"}, true},
        {"  expect text A/B \"Time Left: 01:15\"  ",
         {"expect", "text", "A/B", "Time Left: 01:15"},
         true},
        {"expect log \"say \\\"hi\\\" \\\\ ok\"", {"expect", "log", "say \"hi\" \\ ok"}, true},
        {"wait 2 # two seconds", {"wait", "2"}, true},
        {"expect text A \"# not a comment\"", {"expect", "text", "A", "# not a comment"}, true},
        {"expect text A \"\"", {"expect", "text", "A", ""}, true},
        {"expect text A \"open", {}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words;
        EXPECT_EQ(app::split_words(c.line, words), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(words, c.words) << c.line;
        }
    }
}

TEST(ScenarioParse, ReportsBadLinesWithTheirNumbers)
{
    const char* text = "# a scenario\n"
                       "wait 1.5\n"
                       "\n"
                       "jump 3\n"
                       "pref set int TotalScore 12x\n"
                       "expect pref int TotalScore 0\r\n"
                       "drive 1 0\n"
                       "expect event lvl_start lvl=1\n"
                       "expect timescale 0";
    app::Scenario s = app::parse_scenario(text);
    ASSERT_EQ(s.commands.size(), 4u);
    EXPECT_EQ(s.commands[0].line, 2);
    EXPECT_EQ(s.commands[1].line, 6);
    EXPECT_EQ(s.commands[1].words.back(), "0");
    EXPECT_EQ(s.commands[3].line, 9);
    ASSERT_EQ(s.errors.size(), 3u);
    EXPECT_EQ(s.errors[0].rfind("line 4: unknown command 'jump'", 0), 0u) << s.errors[0];
    EXPECT_EQ(s.errors[1].rfind("line 5:", 0), 0u) << s.errors[1];
    EXPECT_EQ(s.errors[2].rfind("line 7: expected: drive", 0), 0u) << s.errors[2];
}

TEST(ScenarioProgress, SurvivesARestartAsText)
{
    app::ScenarioProgress p{17, 5, 2}, back;
    ASSERT_TRUE(app::decode_progress(app::encode_progress(p), back));
    EXPECT_EQ(back.next, 17u);
    EXPECT_EQ(back.passed, 5);
    EXPECT_EQ(back.failed, 2);
    for (const char* bad : {"", "1:2", "a:b:c", "1:-1:0"}) {
        EXPECT_FALSE(app::decode_progress(bad, back)) << bad;
    }
}

} // namespace
