/*
 * Supplies the current local-clock time, real or faked, and converts time points to and from text
 * in the machine's time zone. One optional value shared by the static methods holds the fake;
 * while it is set, now() returns it unchanged, so time stands still until it is set again or
 * advanced. Parsing runs in stages: trim, read as ISO, else read as a slash-separated date, check
 * the ranges, then let mktime apply the zone. Text carries whole seconds, so a round trip drops
 * the microseconds.
 */
#include "platform/services/local_clock.hpp"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace hm {

namespace {

// Returned by reference so callers can set or reset it in place. Being a local static, it is built
// on the first call, whatever the order of other static initialisers.
std::optional<LocalClock::time_point>& fake()
{
    static std::optional<LocalClock::time_point> value;
    return value;
}

bool leap(int y)
{
    // 2024 and 2000 are leap years, 1900 is not.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Needs m in 1..12, since it indexes the table with m - 1; valid() tests the month first for this
// reason.
int days_in(int y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

/// Reads text left to right; every read either consumes what it wants or fails.
class Reader {
  public:
    explicit Reader(std::string_view s) : s_(s) {}
    bool done() const { return i_ == s_.size(); }
    /// Between min and max digits (as many as there are, up to max).
    bool number(int min_digits, int max_digits, int& out)
    {
        int n = 0;
        int value = 0;
        // Stopping at max_digits also keeps value small enough for an int. Digits stay consumed
        // even when too few were found, so a failed read can't be retried on the same Reader.
        while (n < max_digits && i_ < s_.size() &&
               std::isdigit(static_cast<unsigned char>(s_[i_]))) {
            value = value * 10 + (s_[i_] - '0');
            ++i_;
            ++n;
        }
        out = value;
        return n >= min_digits;
    }
    bool literal(char c)
    {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    /// One or more spaces.
    bool spaces()
    {
        const size_t start = i_;
        while (i_ < s_.size() && s_[i_] == ' ') {
            ++i_;
        }
        return i_ > start;
    }
    /// "AM" or "PM" in any case: 0 for AM, 12 for PM, -1 when neither is there.
    int meridiem()
    {
        // i_ never passes the end, so this unsigned subtraction can't wrap.
        if (s_.size() - i_ < 2) {
            return -1;
        }
        const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[i_])));
        const char m = static_cast<char>(std::toupper(static_cast<unsigned char>(s_[i_ + 1])));
        if (m != 'M' || (a != 'A' && a != 'P')) {
            return -1;
        }
        i_ += 2;
        return a == 'P' ? 12 : 0;
    }

  private:
    std::string_view s_;
    size_t i_ = 0;
};

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool read_iso(std::string_view s, Fields& f)
{
    Reader r(s);
    // A literal that doesn't match consumes nothing, so the space is tried at the same place as
    // the T. Five year digits are accepted because to_text writes that many from year 10000 on.
    return r.number(4, 5, f.year) && r.literal('-') && r.number(2, 2, f.month) && r.literal('-') &&
           r.number(2, 2, f.day) && (r.literal('T') || r.literal(' ')) && r.number(2, 2, f.hour) &&
           r.literal(':') && r.number(2, 2, f.minute) && r.literal(':') &&
           r.number(2, 2, f.second) && r.done();
}

/// "M/D/YYYY h:mm:ss AM" or "MM/DD/YYYY HH:MM:SS".
bool read_culture(std::string_view s, Fields& f)
{
    Reader r(s);
    if (!(r.number(1, 2, f.month) && r.literal('/') && r.number(1, 2, f.day) && r.literal('/') &&
          r.number(4, 4, f.year) && r.spaces() && r.number(1, 2, f.hour) && r.literal(':') &&
          r.number(2, 2, f.minute) && r.literal(':') && r.number(2, 2, f.second))) {
        return false;
    }
    if (r.done()) {
        return true; // 24-hour form
    }
    if (!r.spaces()) {
        return false;
    }
    const int add = r.meridiem();
    // With a meridiem the hour must be 1..12, so "13:00:00 PM" fails here; the 24-hour form leaves
    // its hour to valid().
    if (add < 0 || !r.done() || f.hour < 1 || f.hour > 12) {
        return false;
    }
    f.hour = f.hour % 12 + add; // 12 AM is midnight, 12 PM noon
    return true;
}

bool valid(const Fields& f)
{
    return f.year >= 1 && f.month >= 1 && f.month <= 12 && f.day >= 1 &&
           f.day <= days_in(f.year, f.month) && f.hour >= 0 && f.hour <= 23 && f.minute >= 0 &&
           f.minute <= 59 && f.second >= 0 && f.second <= 59;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
        s.remove_prefix(1);
    }
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
        s.remove_suffix(1);
    }
    return s;
}

} // namespace

LocalClock::time_point LocalClock::now()
{
    if (fake()) {
        return *fake();
    }
    // Read in seconds and microseconds: the library's own now() counts nanoseconds, which
    // wrap past 2262.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // Widened to 64 bits before multiplying; 1 s and 2500 ns give 1000002.
    return time_point(duration(static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000));
}

void LocalClock::set_fake(time_point tp)
{
    fake() = tp;
}

void LocalClock::advance_fake(std::chrono::seconds by)
{
    // With no fake set, now() reads the real clock, so this freezes time at that moment plus `by`.
    fake() = now() + by;
}

void LocalClock::clear_fake()
{
    fake().reset();
}

bool LocalClock::is_fake()
{
    return fake().has_value();
}

std::string LocalClock::to_text(time_point tp)
{
    // floor rounds down before 1970 too: -0.5 s becomes -1, where a plain cast would give 0.
    const auto secs = std::chrono::floor<std::chrono::seconds>(tp.time_since_epoch()).count();
    const auto t = static_cast<std::time_t>(secs);
    std::tm local{};
    if (!localtime_r(&t, &local)) {
        return "0001-01-01T00:00:00";
    }
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buf;
}

std::optional<LocalClock::time_point> LocalClock::from_text(std::string_view text)
{
    text = trim(text);
    Fields f;
    bool ok = read_iso(text, f);
    if (!ok) {
        // A failed ISO read may have left a partial year behind.
        f = Fields{};
        ok = read_culture(text, f);
    }
    // Checked before mktime, which would otherwise roll 30 February over into March.
    if (!ok || !valid(f)) {
        return std::nullopt;
    }
    std::tm local{};
    local.tm_year = f.year - 1900;
    local.tm_mon = f.month - 1;
    local.tm_mday = f.day;
    local.tm_hour = f.hour;
    local.tm_min = f.minute;
    local.tm_sec = f.second;
    local.tm_isdst = -1; // let the zone's rules say whether summer time applies
    local.tm_wday = -1;  // mktime sets it on success; -1 is also a valid time
    const std::time_t t = std::mktime(&local);
    if (local.tm_wday < 0) {
        return std::nullopt;
    }
    return time_point(std::chrono::seconds(t));
}

} // namespace hm
