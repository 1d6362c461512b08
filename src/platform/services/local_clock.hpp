#pragma once
// The local wall clock, with a fake for tests, and date-time text. Text is written in one
// fixed, culture-independent form, "YYYY-MM-DDTHH:MM:SS" in local time; reading also accepts
// the phone culture's forms "M/D/YYYY h:mm:ss AM" (12-hour, AM/PM) and "MM/DD/YYYY HH:MM:SS"
// (24-hour), so text saved by an older build still reads. Anything else reads as nullopt.
//
// Times are kept in microseconds of 64 bits, so any year a clock can show (0001 to 9999 and
// far beyond, about 292,000 years either way) reads, writes and subtracts without wrapping;
// nanoseconds would end in 2262.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace hm {

class LocalClock {
  public:
    using duration = std::chrono::microseconds;
    using time_point = std::chrono::time_point<std::chrono::system_clock, duration>;

    /// The current time (the fake one while set).
    static time_point now();
    /// Makes now() return `tp` until clear_fake().
    static void set_fake(time_point tp);
    /// Moves the fake clock on (sets it from the real clock first when none is set).
    static void advance_fake(std::chrono::seconds by);
    static void clear_fake();
    static bool is_fake();

    /// Local time as "YYYY-MM-DDTHH:MM:SS" (whole seconds, rounded down).
    static std::string to_text(time_point tp);
    /// Reads the ISO form (a space may stand for the T; the year has 4 or 5 digits) or one of
    /// the culture forms as local time; nullopt for anything else (bad numbers, impossible
    /// dates, year 0, trailing garbage). Surrounding white space is ignored. Never throws.
    static std::optional<time_point> from_text(std::string_view text);
};

} // namespace hm
