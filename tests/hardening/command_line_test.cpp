// The command line refuses values the game cannot run with, with a message and exit code 2 (or
// CLI's own code), and never starts on them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.hpp"

namespace {

// Puts a program name in front of the test's arguments and hands them to app::parse_options as a C
// argument array. The tests read the outcome three ways: the returned options, the exit code left
// in `code`, and the text printed.
std::optional<app::Options> parse(std::vector<std::string> args, int& code)
{
    args.insert(args.begin(), "harrowmere");
    // These pointers lead into the strings of `args`, so the program name has to be inserted
    // first: a later insert could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    return app::parse_options(static_cast<int>(argv.size()), argv.data(), code);
}

TEST(CommandLine, AFrameTimeThatIsNotAFiniteNumberInRangeIsRefused)
{
    // 1e40 is a valid double but beyond a float, whose largest value is about 3.4e38.
    for (const char* bad :
         {"nan", "NaN", "-nan", "inf", "-inf", "0", "0.0009", "0.6", "1e40", "x"}) {
        SCOPED_TRACE(bad);
        // Starts at 0, the success value, so the check below passes only if the refusal itself set
        // a code.
        int code = 0;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(parse({"--headless", "--fixed-dt", bad}, code));
        // Both streams are joined because the message may go to either one. Taking the text also
        // ends the capture, which must happen before the next round starts another.
        const std::string said =
            testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
        EXPECT_NE(code, 0);
        EXPECT_NE(said.find("fixed-dt"), std::string::npos) << said;
    }
    // Starts at 1 so that success has to write the 0.
    int code = 1;
    auto ok = parse({"--headless", "--fixed-dt", "0.02"}, code);
    ASSERT_TRUE(ok);
    EXPECT_EQ(code, 0);
    EXPECT_FLOAT_EQ(ok->fixed_dt, 0.02f);
}

TEST(CommandLine, ValuesItCannotHonourAreRefusedWithTheOptionNamed)
{
    struct Case {
        std::vector<std::string> args;
        const char* named; // what the message must mention
    };
    const Case cases[] = {
        {{"--seed", "18446744073709551616"}, "seed"}, // one past 64 bits
        {{"--seed", "99999999999999999999999"}, "seed"},
        {{"--seed", "-1"}, "seed"},
        {{"--seed", "12x"}, "seed"},
        {{"--safe-area", "1,2,3,4,5"}, "safe-area"}, // a fifth number
        {{"--safe-area", "1,2,3,4,"}, "safe-area"},
        {{"--safe-area", "1,2,3,4 junk"}, "safe-area"},
        {{"--safe-area", "1,2,3"}, "safe-area"},
        {{"--safe-area", "0,0,nan,100"}, "safe-area"},
        {{"--safe-area", "0,0,inf,100"}, "safe-area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::vector<std::string> args{"--headless", "--data-dir", "/tmp/unused"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        int code = 0;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_FALSE(parse(args, code));
        const std::string said =
            testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
        EXPECT_NE(code, 0);
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
    }
    int code = 1;
    // The largest seed that fits, 2^64 - 1, is one below the first refused case, and spaces around
    // the numbers are accepted.
    auto ok = parse({"--headless", "--data-dir", "/tmp/unused", "--seed", "18446744073709551615",
                     "--safe-area", " 80, 0 ,2200,1080 "},
                    code);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->seed, UINT64_MAX);
    ASSERT_TRUE(ok->safe_area);
    EXPECT_EQ(ok->safe_area->z, 2200.0f);
}

TEST(CommandLine, WithoutAHomeItSaysWhereTheDataGoes)
{
    const char* home = std::getenv("HOME");
    // Copied because changing the environment may invalidate what getenv returned; afterwards
    // `home` is only tested for null.
    const std::string saved_home = home ? home : "";
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::string saved_xdg = xdg ? xdg : "";
    ::unsetenv("HOME");
    ::unsetenv("XDG_DATA_HOME");
    int code = 0;
    testing::internal::CaptureStderr();
    auto o = parse({"--headless"}, code);
    const std::string said = testing::internal::GetCapturedStderr();
    // Restored before the first ASSERT, which would leave the test early and pass the changed
    // environment on to later tests.
    if (home) {
        ::setenv("HOME", saved_home.c_str(), 1);
    }
    if (xdg) {
        ::setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
    }
    ASSERT_TRUE(o);
    EXPECT_NE(said.find("go to " + o->data_dir.string()), std::string::npos) << said;

    testing::internal::CaptureStderr();
    ASSERT_TRUE(parse({"--headless", "--data-dir", "/tmp/somewhere"}, code));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a named folder needs no line";
}

} // namespace
