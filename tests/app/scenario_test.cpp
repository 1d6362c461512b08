/*
 * Checks the scenario language from the text up: splitting a line into words, parsing scripts,
 * saving progress as text, searching with patterns, reading the file from disk and comparing
 * values. parse_scenario is the centre: it goes on after a bad line, collecting good lines as
 * commands and bad ones as numbered errors, and takes start preferences and arguments from header
 * comments. Much of the coverage is in tables that pair an input with its expected verdict, so a
 * new rule usually needs just a new row. The last test ties the lists of operations, properties
 * and events to the documentation, and fails when a name is added without its entry there.
 */
#include "app/scenario.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/scenario_components.hpp"
#include "app/scenario_pattern.hpp"
#include "support/temp_dir.hpp"

namespace {

// Quotes keep blanks and # inside a word and can make an empty one: expect text A "" gives four
// words, the last of them empty. Inside quotes, a backslash keeps a following quote or backslash
// as a plain character. Outside quotes, # drops the rest of the line.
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
        // After a refusal the words are left unchecked, so callers must look at the return value
        // before using them.
        if (c.ok) {
            EXPECT_EQ(words, c.words) << c.line;
        }
    }
}

TEST(ScenarioParse, ReportsBadLinesWithTheirNumbers)
{
    // Nine lines, of which 2, 6, 8 and 9 are good and 4, 5 and 7 are bad. Comment and blank lines
    // give neither a command nor an error but still count, so that the numbers match what an
    // editor shows.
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
    // This line ends in a carriage return and a newline. The last word must come out as a bare 0,
    // or files with such line ends would fail on their last argument.
    EXPECT_EQ(s.commands[1].words.back(), "0");
    // The last line has no newline behind it and must still become a command.
    EXPECT_EQ(s.commands[3].line, 9);
    ASSERT_EQ(s.errors.size(), 3u);
    // rfind with position 0 can match at the start only, so this tests a prefix and leaves the
    // rest of the message free to change.
    EXPECT_EQ(s.errors[0].rfind("line 4: unknown command 'jump'", 0), 0u) << s.errors[0];
    EXPECT_EQ(s.errors[1].rfind("line 5:", 0), 0u) << s.errors[1];
    EXPECT_EQ(s.errors[2].rfind("line 7: expected: drive", 0), 0u) << s.errors[2];
}

TEST(ScenarioProgress, SurvivesARestartAsText)
{
    // The values are the next command, the passed count, the failed count and a clock that is not
    // set. The same back object receives each later decode.
    app::ScenarioProgress p{17, 5, 2, std::nullopt}, back;
    ASSERT_TRUE(app::decode_progress(app::encode_progress(p), back));
    EXPECT_EQ(back.next, 17u);
    EXPECT_EQ(back.passed, 5);
    EXPECT_EQ(back.failed, 2);
    // An unset clock must come back unset. Zero would be a real time, the start of 1970.
    EXPECT_FALSE(back.clock_ms);
    // The game's clock goes along, to the millisecond, also before 1970.
    for (int64_t ms : {int64_t{1772355600123}, int64_t{-5}}) {
        // The first value does not fit in 32 bits and ends in 123 ms, so narrowing it or rounding
        // to seconds would show. The second shows that the clock may be negative, while a negative
        // count is refused below.
        p.clock_ms = ms;
        ASSERT_TRUE(app::decode_progress(app::encode_progress(p), back));
        EXPECT_EQ(back.clock_ms, ms);
    }
    // A frozen clock and kept values go along too, whatever their text holds.
    p.clock_frozen = true;
    // Each kept entry holds a source letter, its text and whether it is a number. The second one
    // has a colon, a bar, quotes and a newline in its text, and a blank in its name: the encoding
    // must keep these apart from its own separators.
    p.kept["coins"] = {'i', "1500", true};
    p.kept["timer text"] = {'t', "Time Left: 01:15 | \"done\"\n", false};
    ASSERT_TRUE(app::decode_progress(app::encode_progress(p), back));
    EXPECT_TRUE(back.clock_frozen);
    ASSERT_EQ(back.kept.size(), 2u);
    EXPECT_EQ(back.kept["coins"].source, 'i');
    EXPECT_TRUE(back.kept["coins"].number);
    EXPECT_EQ(back.kept["timer text"].text, "Time Left: 01:15 | \"done\"\n");
    EXPECT_EQ(back.kept["timer text"].source, 't');
    // A damaged text must be refused, not read in part. The rows cover empty text, too few or too
    // many fields, letters for numbers, a negative count, an empty clock and an unknown word after
    // the bar. The kept entries lack their last field, have an odd number of digits, have an empty
    // field or end in a 2.
    for (const char* bad :
         {"", "1:2", "a:b:c", "1:-1:0", "1:2:3:", "1:2:3:x", "1:2:3:4:5", "1:2:3|thawed",
          "1:2:3|k.61.i.31", "1:2:3|k.6.i.31.1", "1:2:3|k..i.31.1", "1:2:3|k.61.i.31.2"}) {
        EXPECT_FALSE(app::decode_progress(bad, back)) << bad;
    }
}

// This checks only the form of a command. The objects and keys named in the rows need not exist,
// since no game runs, but names from fixed lists, such as components, methods, ad requests and
// events to wait for, are checked while parsing.
TEST(ScenarioParse, ChecksTheShapeOfEveryNewCommand)
{
    struct Case {
        const char* line;
        bool ok;
    };
    // Backslashes pass through two readers: four in this source are two in the scenario line, and
    // the quoted word then holds one. The row with (a) and four backslashes before 1 therefore
    // tests the pattern (a)\1, a back reference. Range limits are tried on both sides where they
    // matter: wait takes 86400 and refuses 86401, and frames takes 2147483647 but not one more.
    // Numbers too large for the type, such as 1e400, must be refused and not turned into infinity.
    const Case cases[] = {
        {"expect no-pref UnlockedPlayer", true},
        {"expect no-pref", false},
        {"expect no-url", true},
        {"expect no-url \"https://a\"", true},
        {"expect no-url a b", false},
        {"expect no-log \"x\"", true},
        {"expect no-event lvl_start lvl=1", true},
        {"expect no-event lvl_start lvl", false},
        {"expect event-count lvl_start 2", true},
        {"expect event-count lvl_start 2 lvl=3", true},
        {"expect event-count lvl_start -1", false},
        {"expect event-count lvl_start two", false},
        {"expect clickable A/B", true},
        {"expect not-interactable A/B", true},
        {"expect interactable", false},
        {"expect value A/B fill 0.5", true},
        {"expect value A/B fill 0.5 0.01", true},
        {"expect value A/B fill 0.5 -1", false},
        {"expect value A/B fill 0.5 wide", false},
        {"expect value A/B enabled AudioSource true", true},
        {"expect value A/B enabled Nothing true", false},
        {"expect value A/B enabled AudioSource", false},
        {"expect value A/B wetness 1", false},
        {"expect value @ volume 1", true},
        {"expect pref float K 0 1e-6", true},
        {"expect pref float K 0 -1", false},
        {"expect pref int K 0 1", false},
        {"expect sound click playing", true},
        {"expect sound click loud", false},
        {"expect trigger A FadeIn", true},
        {"expect trigger A FadeIn 2", true},
        {"expect trigger A FadeIn many", false},
        {"expect intent android.intent.action.SEND type text/plain extra K V chooser T", true},
        {"expect intent android.intent.action.SEND extra K", false},
        {"expect intent android.intent.action.SEND colour red", false},
        {"expect ad-request ShowInterstitial", true},
        {"expect ad-request Popup", false},
        {"expect log-match \"^Loading progress: [0-9]+%$\"", true},
        {"expect log-match \"([\"", false},
        {"expect log-count x 3", true},
        {"expect log-count x -3", false},
        // Repetition counts past 1,000 and numbers of more than 9 digits are refused before
        // they reach the regex compiler (19 digits overflowed inside it, in a count or a back
        // reference); an escaped brace is a plain character.
        {"expect log-match \"a{2,1000}\"", true},
        {"expect log-match \"a{1001}\"", false},
        {"expect log-count \"a{2,9999999999999999999}\" 1", false},
        {"expect log-match \"(a)\\\\88888888888888888888\"", false},
        {"expect log-match \"coins 123456789\"", true},
        {"expect log-match \"[0-9]\\\\{99999\"", true},
        {"expect pref-match K \"^2026-\"", true},
        {"expect pref-match K", false},
        {"expect quit", true},
        {"expect quit now", false},
        {"clock set 2026-03-01T09:30:00", true},
        {"clock set 2026-02-30T09:30:00", false},
        {"clock set tomorrow", false},
        {"clock advance 86400", true},
        {"clock advance -3.5", true},
        {"clock advance soon", false},
        {"clock stop", false},
        {"autopilot until field-done", true},
        {"autopilot until attached 60", true},
        {"autopilot until seconds 5", true},
        {"autopilot until seconds", false},
        {"autopilot until lunch", false},
        {"autopilot until", false},
        {"teleport Tractor1 1 2 3", true},
        {"teleport Tractor1 1 2", false},
        {"teleport Tractor1 1 2 z", false},
        {"call Fade Fade.FadeIn", true},
        {"call Fade Fade.FadeIn 3", false},
        {"call Fade Fade.Explode", false},
        {"call Fade Nothing.FadeIn", false},
        {"call Fade FadeIn", false},
        {"call P PREFS.Func 2", true},
        {"call P PREFS.Func", false},
        {"call P PREFS.Func two", false},
        {"call G GameplayScript_Handler.levelFail_CompleteStatusEvent true", true},
        {"call G GameplayScript_Handler.levelFail_CompleteStatusEvent maybe", false},
        {"call A Animator.SetTrigger FadeIn", true},
        {"load-speed 2.5", true},
        {"load-speed -1", false},
        {"load-speed", false},
        // Waits, clock moves and counts stay in range: a wait of 40,000,000 s or
        // 3e38 s overflowed the frame count and returned at once, a move of 9e9 s overflowed
        // the clock.
        {"wait 86400", true},
        {"wait 86401", false},
        {"wait 40000000", false},
        {"wait 3e38", false},
        {"wait 1e400", false},
        {"hold space 1e9", false},
        {"drive 1 0 90000", false},
        {"autopilot 1e12", false},
        {"autopilot until seconds 100000", false},
        {"autopilot until result 1e12", false},
        {"frames 2147483647", true},
        {"frames 2147483648", false},
        {"frames -1", false},
        {"clock advance 3155760000", true},
        {"clock advance -3155760000", true},
        {"clock advance 9000000000", false},
        {"clock advance 1e400", false},
        {"clock advance nan", false},
        {"expect event-count lvl_start 1000000", true},
        {"expect event-count lvl_start 1000001", false},
        {"expect log-count x 99999999999", false},
        {"expect trigger A FadeIn 1000001", false},
        {"load-speed 1e30", false},
        // The third round's verbs and checks.
        {"clock freeze", true},
        {"clock run", true},
        {"clock freeze now", false},
        {"restart abrupt", true},
        {"restart gently", false},
        {"autopilot until patches 3", true},
        {"autopilot until patches 3 120", true},
        {"autopilot until patches", false},
        {"autopilot until patches -1", false},
        {"autopilot until patches many", false},
        {"teleport Tractor1 1 2 3 90", true},
        {"teleport Tractor1 1 2 3 east", false},
        {"teleport Tractor1 1 2 3 90 0", false},
        {"set enabled Arrow DirectionArrow false", true},
        {"set enabled Arrow DirectionArrow maybe", false},
        {"set enabled Arrow Nothing false", false},
        {"set visible Arrow DirectionArrow false", false},
        {"expect ad-request-count ShowInterstitial 2", true},
        {"expect ad-request-count Popup 2", false},
        {"expect ad-request-count ShowInterstitial -2", false},
        {"expect log-order \"a\" \"b\"", true},
        {"expect log-order \"a\"", false},
        {"expect value A fill between 0 0.5", true},
        {"expect value A fill between 0.5 0", false},
        {"expect value A fill between 0", false},
        {"expect value A fill between low high", false},
        {"expect value A enabled Text between 0 1", true},
        {"expect pref int K between -5 5", true},
        {"expect pref float K between 0 1e6", true},
        {"expect pref string K between a b", false},
        {"expect pref int K between 5", false},
        // Kept values: a check names one that a keep above it made.
        {"expect value A fill same never-kept", false},
        {"expect text A same never-kept", false},
        {"expect pref K differs never-kept", false},
        {"expect sum never-kept 1 equals 2", false},
        {"keep 9lives value A fill", false},
        {"keep t value A wetness", false},
        {"keep t value A enabled", false},
        {"keep t value A enabled Nothing", false},
        {"keep t value A fill extra", false},
        {"keep t text", false},
        {"keep t colour A", false},
        {"keep t pref K extra", false},
        // Patterns run on a linear-time engine: a back reference or a look-ahead, which it does
        // not have, is named as a wrong line.
        {"expect log-match \"(a)\\\\1\"", false},
        {"expect log-match \"(?=a)\"", false},
        {"expect log-match \"^(a+)+$\"", true},
    };
    // Each row is parsed as a scenario of its own, so nothing kept in one row is known in another.
    // That is why the rows that use never-kept must fail.
    for (const auto& c : cases) {
        const app::Scenario s = app::parse_scenario(c.line);
        // The first error is added to the message only when there is one, because indexing an
        // empty vector is undefined.
        EXPECT_EQ(s.errors.empty(), c.ok) << c.line << (s.errors.empty() ? "" : ": " + s.errors[0]);
        // A bad line must leave no command behind, or a run could carry out something that was
        // reported as wrong.
        EXPECT_EQ(s.commands.size(), c.ok ? 1u : 0u) << c.line;
    }
}

TEST(ScenarioParse, KeptNamesAreKnownFromTheirKeepOn)
{
    const app::Scenario s = app::parse_scenario("expect value A fill same early\n"
                                                "keep early value A fill\n"
                                                "keep words text A/B\n"
                                                "keep coins pref TotalScore\n"
                                                "keep on value A enabled Text\n"
                                                "expect value A fill same early 0.01\n"
                                                "expect value A enabled Text differs on\n"
                                                "expect text A/B differs words\n"
                                                "expect pref TotalScore same coins\n"
                                                "expect sum coins -early 5 equals coins 0.5\n");
    ASSERT_EQ(s.errors.size(), 1u);
    // The whole message is compared here, not just its start, so changing the wording means
    // changing this test.
    EXPECT_EQ(s.errors[0], "line 1: nothing is kept as 'early' before this line");
    EXPECT_EQ(s.commands.size(), 9u);
}

// A header line holds a type, a key and a value, split by the same quoting rules as a command, so
// the # inside the quotes stays in the value. Once wait 1 has been read, the line with Late is an
// ordinary comment.
TEST(ScenarioParse, StartPrefsComeFromHeaderLinesBeforeTheFirstCommand)
{
    const app::Scenario s = app::parse_scenario("# prefs: int TotalScore 5000\n"
                                                "# prefs: string Name \"two words # kept\"\n"
                                                "# prefs: float Music 0\n"
                                                "# prefs: int Broken twelve\n"
                                                "# prefs: colour K red\n"
                                                "wait 1\n"
                                                "# prefs: int Late 1\n");
    // Values stay text at this stage, in file order. The two bad headers are left out without
    // dropping the good ones around them.
    const std::vector<std::vector<std::string>> want = {{"int", "TotalScore", "5000"},
                                                        {"string", "Name", "two words # kept"},
                                                        {"float", "Music", "0"}};
    EXPECT_EQ(s.prefs, want);
    // Exactly two errors: the value that is no integer and the unknown type. The header that comes
    // too late is passed over silently.
    ASSERT_EQ(s.errors.size(), 2u);
    EXPECT_EQ(s.errors[0].rfind("line 4:", 0), 0u) << s.errors[0];
    EXPECT_EQ(s.errors[1].rfind("line 5:", 0), 0u) << s.errors[1];
}

TEST(ScenarioPatterns, MatchInTimeAlongTheTextWhateverThePattern)
{
    // A value of 50,000 characters took the recursive engine past its stack (a crash), and
    // ^(a+)+$ on 31 characters took it 21 s: both are plain searches here.
    const std::string long_value(50000, 'a');
    // The closing b makes every match fail at the end. There are 2^30 ways, about a billion, to
    // cut 31 letters into groups, and a backtracking engine may try them all before it gives up.
    const std::string nearly = std::string(31, 'a') + "b";
    struct Case {
        const char* pattern;
        std::string text;
        bool found;
    };
    // A pattern may match anywhere in the text unless it is anchored. The row ending in "40% done"
    // fails because $ demands the end right after the percent sign, while lvl=\d+ is found in the
    // middle of its text.
    const Case cases[] = {
        {"^(a|b)*$", long_value, true},
        {"^(a|aa)+$", long_value + "!", false},
        {"^(a+)+$", nearly, false},
        {"^(a+)+$", std::string(31, 'a'), true},
        {"^Loading progress: [0-9]+%$", "Loading progress: 40%", true},
        {"progress: [0-9]+%$", "Loading progress: 40% done", false},
        {"\\bcoins\\b", "paid 500 coins", true},
        {"lvl=\\d+", "lvl_start lvl=12", true},
    };
    for (const auto& c : cases) {
        const app::ScenarioPattern p(c.pattern);
        ASSERT_TRUE(p.valid()) << c.pattern << ": " << p.error();
        // Only the first 40 characters go into the message, as two of the texts run to 50,000.
        EXPECT_EQ(p.search(c.text), c.found) << c.pattern << " in " << c.text.substr(0, 40);
    }
    // A bad pattern is reported through valid() and does not throw. Here the pattern goes straight
    // to the engine without the scenario's quoting, so two backslashes in the source are enough
    // for a back reference.
    EXPECT_FALSE(app::ScenarioPattern("(a").valid());
    EXPECT_FALSE(app::ScenarioPattern("(a)\\1").valid());
}

// Several header lines add up in file order, blanks before the # are allowed, and quotes keep Kit
// Menu as one argument. The --headless line comes after the first command and is ignored without
// an error.
TEST(ScenarioParse, StartArgumentsComeFromHeaderLinesOnly)
{
    const app::Scenario s = app::parse_scenario("# A scenario of the kit\n"
                                                "# args: --kit --seed 3\n"
                                                "  # args: --scene \"Kit Menu\"\n"
                                                "wait 1\n"
                                                "# args: --headless\n");
    EXPECT_EQ(s.args, (std::vector<std::string>{"--kit", "--seed", "3", "--scene", "Kit Menu"}));
    EXPECT_EQ(s.commands.size(), 1u);
    EXPECT_TRUE(s.errors.empty());
}

// googletest builds a new fixture for each test, so every test starts with its own empty
// directory.
class ScenarioFile : public ::testing::Test {
  protected:
    std::filesystem::path write(const std::string& name, const std::string& text)
    {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is returned. Binary mode keeps the size equal to that of the
        // string, which the test at the size limit relies on.
        std::ofstream(dir_.path() / name, std::ios::binary) << text;
        return dir_.path() / name;
    }
    hm::test::TempDir dir_{"scenario-file"};
};

// A refusal must be decided from what the path is, before reading it to the end: /dev/zero opens
// like a file but never ends.
TEST_F(ScenarioFile, ReadsARegularFileAndRefusesWhatIsNone)
{
    std::string text, why;
    ASSERT_TRUE(app::read_scenario_file(write("ok.scn", "wait 1\n"), text, why)) << why;
    EXPECT_EQ(text, "wait 1\n");
    // Exactly at the limit is still a scenario; one byte more is not.
    const std::string at_limit(app::kMaxScenarioBytes, '#');
    EXPECT_TRUE(app::read_scenario_file(write("full.scn", at_limit), text, why)) << why;
    EXPECT_EQ(text.size(), app::kMaxScenarioBytes);
    struct Refusal {
        std::filesystem::path file;
        const char* why;
    };
    // Building the table already writes big.scn, one byte over the limit. The path for missing.scn
    // is only put together and never written.
    const Refusal refusals[] = {
        {dir_.path(), "it is a directory"},
        {"/dev/zero", "it is not a regular file"},
        {write("big.scn", at_limit + "#"), "it is bigger than"},
        {dir_.path() / "missing.scn", "there is no such file"},
    };
    for (const auto& r : refusals) {
        // Without this, a refusal that gave no reason could pass on the text left over from the
        // row before.
        why.clear();
        EXPECT_FALSE(app::read_scenario_file(r.file, text, why)) << r.file;
        EXPECT_EQ(why.rfind(r.why, 0), 0u) << r.file << ": " << why;
    }
}

TEST(ScenarioValues, ExactUnlessAToleranceIsGiven)
{
    // The kind is left at its default, and the single component is what gets compared.
    auto number = [](float v) {
        app::PropertyValue p;
        p.numbers = {v};
        return p;
    };
    // Angles are compared around the circle: 359.95 is 0.05 away from 0, which is within 0.1 but
    // not within 0.01, and 370 is the same as 10.
    auto angles = [](float x, float y, float z) {
        app::PropertyValue p;
        p.kind = app::PropertyValue::Kind::Angles;
        p.numbers = {x, y, z};
        return p;
    };
    // The fourth component may be left out of the wanted text, but one that is given must match,
    // so #ff800080 fails against an alpha of 1. Two components are too few. The hex form #ff8000
    // must match 0.5 even at tolerance 0, although 0x80 of 255 is 0.502, so it cannot be compared
    // as an exact fraction.
    app::PropertyValue colour;
    colour.kind = app::PropertyValue::Kind::Colour;
    colour.numbers = {1.0f, 0.5f, 0.0f, 1.0f};
    app::PropertyValue flag;
    flag.kind = app::PropertyValue::Kind::Flag;
    flag.text = "true";
    struct Case {
        app::PropertyValue got;
        const char* want;
        float tolerance;
        bool same;
    };
    // The row with 0.1 needs the wanted text rounded to float before comparing, since 0.1 as a
    // double is not equal to 0.1f. Not-a-number equals nothing in C++, so it needs a case of its
    // own: it matches the word nan, and even a tolerance of 1e9 does not bring it to 0.
    const Case cases[] = {
        {number(3e-8f), "0", 0.0f, false}, // what a fixed 1e-4 used to hide
        {number(3e-8f), "0", 1e-7f, true},
        {number(0.1f), "0.1", 0.0f, true},
        {number(std::nanf("")), "nan", 0.0f, true},
        {number(std::nanf("")), "0", 1e9f, false},
        {angles(359.95f, 0.0f, 180.0f), "0,0,180", 0.1f, true},
        {angles(359.95f, 0.0f, 180.0f), "0,0,180", 0.01f, false},
        {angles(10.0f, 0.0f, 0.0f), "370,0,0", 0.001f, true},
        {colour, "1,0.5,0", 0.0f, true},
        {colour, "\"#ff8000\"", 0.0f, false}, // the quotes belong to the file, not the value
        {colour, "#ff8000", 0.0f, true},
        {colour, "#ff800080", 0.0f, false},
        {colour, "1,0.5", 0.0f, false},
        {flag, "true", 0.0f, true},
        {flag, "off", 0.0f, false},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(app::same_value(c.got, c.want, c.tolerance, why), c.same)
            << c.got.to_text() << " vs " << c.want << " within " << c.tolerance;
    }
}

TEST(ScenarioDocs, ListEveryCallableOperationAndReadableProperty)
{
    // The docs folder is found as a neighbour of the source data folder, whose path is set at
    // build time, so the test does not depend on the working directory.
    const std::filesystem::path docs =
        std::filesystem::path(HM_SOURCE_DATA_DIR).parent_path() / "docs" / "scenarios.md";
    std::ifstream in(docs);
    ASSERT_TRUE(in) << docs;
    std::stringstream text;
    text << in.rdbuf();
    const std::string doc = text.str();
    for (const auto& op : app::callable_operations()) {
        const std::string row = "| `" + op.component + "` |";
        // The component has to be the first cell of a table row. The assertion stops the test here
        // because the row is cut out from this position next.
        const size_t at = doc.find(row);
        ASSERT_NE(at, std::string::npos) << op.component;
        const std::string line = doc.substr(at, doc.find('\n', at) - at);
        // The closing backtick is left out, so the row may show parameters after the method name.
        EXPECT_NE(line.find("`" + op.method), std::string::npos)
            << op.component << "." << op.method;
    }
    // The search is limited to the text from this heading on, so a name used elsewhere does not
    // count as listed. If the heading is gone, substr throws and the test fails.
    const std::string properties = doc.substr(doc.find("### Readable properties"));
    for (const auto& name : app::readable_properties()) {
        // A name must be followed by a backtick or a blank. The blank allows for an argument
        // inside the same code span, and a longer name that merely begins the same way is not
        // accepted.
        EXPECT_TRUE(properties.find("`" + name + "`") != std::string::npos ||
                    properties.find("`" + name + " ") != std::string::npos)
            << name;
    }
    for (const auto& event : app::autopilot_events()) {
        // Events are looked up in the whole document, each as a complete table cell.
        EXPECT_NE(doc.find("| `" + event + "` |"), std::string::npos) << event;
    }
}

} // namespace
