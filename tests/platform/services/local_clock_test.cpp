/*
 * Checks LocalClock by sending text through from_text to an instant and back through to_text, so
 * each direction is tested against the other. Accepted input comes as ISO text with a T or as
 * month-first slash dates, and output is compared in the ISO form. The fake time and the TZ
 * variable are process-wide state, so the tests that set them put them back at their end.
 */
#include "platform/services/local_clock.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>

namespace hm {
namespace {

using namespace std::chrono;
using Tp = LocalClock::time_point;

// Bad text records a failure but does not stop the test, which goes on with the epoch as its
// value.
Tp iso(std::string_view text)
{
    auto t = LocalClock::from_text(text);
    EXPECT_TRUE(t) << text;
    return t.value_or(Tp{});
}

TEST(LocalClock, TextRoundTripsToTheSecond)
{
    const Tp now = floor<seconds>(system_clock::now());
    // The 999 ms entry shows that fractions are cut off, not rounded up: it must read back as the
    // same second as now.
    for (Tp tp : {now, now + milliseconds(999), iso("2024-02-29T00:00:00"),
                  iso("2026-07-01T12:30:45"), iso("1999-12-31T23:59:59")}) {
        const std::string text = LocalClock::to_text(tp);
        // Has to be an assert, since the fixed positions indexed below need all 19 characters.
        ASSERT_EQ(text.size(), 19u) << text;
        EXPECT_EQ(text[4], '-');
        EXPECT_EQ(text[10], 'T');
        EXPECT_EQ(text[16], ':');
        auto back = LocalClock::from_text(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(*back, floor<seconds>(tp)) << text;
        EXPECT_EQ(LocalClock::to_text(*back), text);
    }
    EXPECT_EQ(LocalClock::to_text(iso("2026-01-02T03:04:05")), "2026-01-02T03:04:05");
}

TEST(LocalClock, ReadsThePhoneCultureForms)
{
    struct Case {
        std::string_view culture;
        std::string_view same_as;
    };
    // The month comes first, so 12/22 is 22 December. Hours run 1 to 12 with a suffix and 0 to 23
    // without: 10 PM and a bare 22 both give 22.
    const Case cases[] = {
        {"12/22/2026 10:28:12 PM", "2026-12-22T22:28:12"},
        {"1/2/2026 12:05:09 AM", "2026-01-02T00:05:09"}, // 12 AM is midnight
        {"1/2/2026 12:05:09 PM", "2026-01-02T12:05:09"}, // 12 PM is noon
        {"3/4/2026 1:00:00 am", "2026-03-04T01:00:00"},
        {"12/22/2026 22:28:12", "2026-12-22T22:28:12"},
        {"02/29/2024 00:00:00", "2024-02-29T00:00:00"},
        {"  7/4/2025 9:15:00 AM ", "2025-07-04T09:15:00"},
        {"2026-12-22 22:28:12", "2026-12-22T22:28:12"},
    };
    for (const Case& c : cases) {
        auto t = LocalClock::from_text(c.culture);
        ASSERT_TRUE(t) << c.culture;
        EXPECT_EQ(LocalClock::to_text(*t), c.same_as) << c.culture;
    }
}

TEST(LocalClock, GarbageReadsAsNothing)
{
    // Covers ranges, calendar days, missing parts and leftovers. The entry with a NUL gives its
    // length of 20 explicitly; without it the view would end at the NUL and hold a valid
    // 19-character date.
    const std::string_view cases[] = {
        "",
        "   ",
        "yesterday",
        "2026-13-01T00:00:00",
        "2026-00-10T00:00:00",
        "2026-02-30T00:00:00",
        "2023-02-29T00:00:00",
        "2026-12-22T24:00:00",
        "2026-12-22T10:60:00",
        "2026-12-22T10:00:60",
        "2026-12-22T22:28:12Z",
        "2026-12-22T22:28",
        "2026-12-22T22:28:12junk",
        "26-12-22T22:28:12",
        "13/1/2026 1:00:00 PM",
        "1/32/2026 1:00:00 PM",
        "1/1/2026 13:00:00 PM",
        "1/1/2026 0:00:00 AM",
        "1/1/2026 10:00:00 XM",
        "1/1/2026 10:00:00 P",
        "1/1/2026 10:00:00PM",
        "1/1/2026 24:00:00",
        "1/1/2026",
        "999/1/2026 1:00:00",
        "1/1/0000 00:00:00",
        std::string_view("2026-01-01T00:00:00\0", 20),
        "\xff\xfe\xfd",
    };
    for (std::string_view c : cases) {
        EXPECT_FALSE(LocalClock::from_text(c)) << "accepted: " << c;
    }
}

// Random and mutated text: never a crash, and whatever is accepted prints and reads back.
TEST(LocalClock, FuzzedTextIsReadSafely)
{
    // A fixed seed repeats the same edits on every run, so a failure can be reproduced.
    std::mt19937 rng(1234);
    const std::string seeds[] = {"2026-12-22T22:28:12", "12/22/2026 10:28:12 PM",
                                 "12/22/2026 22:28:12"};
    const std::string alphabet = "0123456789/:-T APMapm\t\x01\xff";
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string s = seeds[static_cast<size_t>(i) % 3];
        const int edits = 1 + static_cast<int>(rng() % 3);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the length, 0 to 19 for a 19-character text. That is a valid
            // place to insert but not to erase or replace, hence the bounds checks below.
            const size_t at = rng() % (s.size() + 1);
            const char ch = alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
            case 0:
                s.insert(s.begin() + static_cast<ptrdiff_t>(at), ch);
                break;
            case 1:
                if (at < s.size()) {
                    s.erase(at, 1);
                }
                break;
            default:
                if (at < s.size()) {
                    s[at] = ch;
                }
            }
        }
        if (auto t = LocalClock::from_text(s)) {
            ++accepted;
            // Instants are compared rather than strings, because accepted text may be in the slash
            // form while to_text prints ISO.
            auto again = LocalClock::from_text(LocalClock::to_text(*t));
            ASSERT_TRUE(again) << s;
            EXPECT_EQ(*again, *t) << s;
        }
    }
    EXPECT_GT(accepted, 0); // some edits (a digit for a digit) still make a date
}

TEST(LocalClock, FakeClockStandsInForNow)
{
    const Tp fixed = iso("2026-05-01T08:00:00");
    LocalClock::set_fake(fixed);
    EXPECT_TRUE(LocalClock::is_fake());
    EXPECT_EQ(LocalClock::now(), fixed);
    LocalClock::advance_fake(minutes(90));
    EXPECT_EQ(LocalClock::to_text(LocalClock::now()), "2026-05-01T09:30:00");
    // Without this, later tests in the same process would still see the fixed time.
    LocalClock::clear_fake();
    EXPECT_FALSE(LocalClock::is_fake());
    EXPECT_LT(abs(LocalClock::now() - system_clock::now()), seconds(5));
}

// Local time really is local: in a zone with summer time the same text means a different
// instant than in UTC, and still reads back.
TEST(LocalClock, FollowsTheLocalZone)
{
    const char* old = std::getenv("TZ");
    // Copied before setenv, which may invalidate the string that getenv returned. After this, old
    // serves only to tell whether TZ was set.
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new TZ value; it is repeated after each change.
    tzset();
    const Tp utc = iso("2026-07-01T12:00:00");
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1); // POSIX rule, needs no zone files
    tzset();
    const Tp ny = iso("2026-07-01T12:00:00");
    // Noon at UTC-4 is 16:00 UTC, and 16:00 less 12:00 leaves four hours.
    EXPECT_EQ(ny - utc, hours(4)); // summer: UTC-4
    EXPECT_EQ(LocalClock::to_text(ny), "2026-07-01T12:00:00");
    // The second text ends in a blank, which must not change the instant read.
    EXPECT_EQ(iso("2026-01-15T12:00:00") - iso("2026-01-15T12:00:00 "), seconds(0));
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        // An unset TZ differs from an empty one, so it is removed rather than set to the empty
        // copy.
        unsetenv("TZ");
    }
    tzset();
}

TEST(LocalClock, AnyYearAClockCanShowReadsWritesAndSubtracts)
{
    // Nanoseconds of 64 bits end in 2262 and wrap; the old reader refused 1900..2200's outside.
    for (const char* text : {"0001-01-01T00:00:00", "1600-02-29T12:00:00", "1899-12-31T23:59:59",
                             "2201-01-01T00:00:00", "2262-04-12T00:00:00", "2263-01-01T00:00:00",
                             "2500-06-15T08:30:00", "9999-12-31T23:59:59", "12000-01-01T00:00:00",
                             "99999-06-01T00:00:00"}) {
        const auto t = LocalClock::from_text(text);
        ASSERT_TRUE(t) << text;
        EXPECT_EQ(LocalClock::to_text(*t), text);
        // The added day can cross a year's end: 9999-12-31T23:59:59 becomes 10000-01-01T23:59:59,
        // so the year grows to five digits and must still be read.
        const auto next_day = LocalClock::from_text(LocalClock::to_text(*t + hours(24)));
        ASSERT_TRUE(next_day) << text;
        EXPECT_EQ(*next_day - *t, hours(24)) << text;
        LocalClock::set_fake(*t);
        LocalClock::advance_fake(seconds(90));
        EXPECT_EQ(LocalClock::now() - *t, seconds(90)) << text;
    }
    LocalClock::clear_fake();
}

} // namespace
} // namespace hm
