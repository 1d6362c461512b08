// The log and the analytics file cannot grow without limit across runs or within one: at 1 MB
// each becomes "<name>.1" (replacing the older one) and a new file starts.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "hardening_support.hpp"
#include "platform/core/log.hpp"
#include "platform/core/services.hpp"

namespace fs = std::filesystem;

namespace {

constexpr uintmax_t kMB = 1024 * 1024;

TEST(Rotation, LogAndAnalyticsKeepOneOldFileOfAboutAMegabyteEach)
{
    hardening::TempDir dir("rotation");
    ASSERT_FALSE(dir.path().empty());
    const fs::path log_file = dir.path() / "harrowmere.log";
    const fs::path events_file = dir.path() / "analytics.jsonl";
    // Earlier runs left a full file of each.
    for (const fs::path& f : {log_file, events_file}) {
        std::ofstream(f) << std::string(kMB + 10, 'o') << "\n";
    }
    hm::Log log;
    log.open_file(log_file);
    hm::Analytics analytics;
    analytics.open_file(events_file);
    EXPECT_EQ(fs::file_size(dir.path() / "harrowmere.log.1"), kMB + 11) << "the old run's log";
    EXPECT_EQ(fs::file_size(dir.path() / "analytics.jsonl.1"), kMB + 11);
    EXPECT_EQ(fs::file_size(log_file), 0u);

    // One long run writes about 3 MB of each: never more than the limit in the live file.
    const std::string line(999, 'l');
    for (int i = 0; i < 3000; ++i) {
        log.line(line);
    }
    for (int i = 0; i < 60000; ++i) { // about 50 bytes each
        analytics.custom_event("lvl_start", {{"lvl", i}});
    }
    for (const fs::path& f : {log_file, events_file}) {
        SCOPED_TRACE(f.string());
        EXPECT_LE(fs::file_size(f), kMB);
        fs::path old = f;
        old += ".1";
        EXPECT_LE(fs::file_size(old), kMB);
        EXPECT_FALSE(fs::exists(f.string() + ".2"));
    }
    log.line("the last line");
    std::ifstream in(log_file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("the last line"), std::string::npos);
}

} // namespace
