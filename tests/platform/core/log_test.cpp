// The log's in-memory record: a ring that keeps the newest lines whole and in order.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/log.hpp"

namespace hm {
namespace {

/// Line i of a run: its number, then filler to `size` characters (the number cut off when the
/// line is shorter), so a line read from the wrong place or torn across the ring shows.
std::string numbered_line(size_t i, size_t size)
{
    std::string s = std::to_string(i) + ":";
    s.resize(size, static_cast<char>('a' + i % 26));
    return s;
}

/// The record holds the newest lines of `sent`, each whole, oldest first, ending at the newest.
void expect_newest_kept(const LogLines& kept, const std::vector<std::string>& sent)
{
    ASSERT_FALSE(kept.empty());
    ASSERT_LE(kept.size(), sent.size());
    const size_t first = sent.size() - kept.size();
    size_t i = 0;
    for (std::string_view line : kept) {
        ASSERT_EQ(line, sent[first + i]) << "kept line " << i;
        ++i;
    }
    EXPECT_EQ(i, kept.size());
    EXPECT_EQ(kept.back(), sent.back());
}

TEST(LogLines, KeepsTheNewestLinesWholeAndInOrderAsTheRingWraps)
{
    struct Case {
        const char* name;
        size_t lines;
        size_t min_size;
        size_t max_size; ///< sizes vary between the two, by a fixed pseudo-random walk
    };
    const Case cases[] = {
        {"short lines: bounded by the line count", 3 * LogLines::kMaxLines, 0, 40},
        {"long lines: bounded by the characters", 6000, 200, 1500},
        {"mixed, empty ones among them", 30000, 0, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines kept;
        std::vector<std::string> sent;
        uint32_t seed = 12345;
        for (size_t i = 0; i < c.lines; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const size_t size = c.min_size + (seed >> 8) % (c.max_size - c.min_size + 1);
            sent.push_back(numbered_line(i, size));
            kept.push(sent.back());
        }
        expect_newest_kept(kept, sent);
        size_t chars = 0;
        for (std::string_view line : kept) {
            chars += line.size();
        }
        EXPECT_LE(chars, LogLines::kChars);
        // Only what the ring cannot hold goes: all the lines, or nearly all its characters.
        EXPECT_TRUE(kept.size() == LogLines::kMaxLines || chars + 2 * c.max_size > LogLines::kChars)
            << kept.size() << " lines, " << chars << " characters";
    }
}

TEST(LogLines, ALineLongerThanTheRingKeepsItsStartAndTheRecordGoesOnAfterIt)
{
    LogLines kept;
    kept.push("before");
    const std::string huge = numbered_line(7, LogLines::kChars + 100);
    kept.push(huge);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front(), std::string_view(huge).substr(0, LogLines::kChars));
    kept.push("after");
    ASSERT_EQ(kept.size(), 1u) << "the huge line filled the ring: the next one pushes it out";
    EXPECT_EQ(kept.front(), "after");
    kept.clear();
    EXPECT_TRUE(kept.empty());
    kept.push("again");
    EXPECT_EQ(kept.front(), "again");
}

} // namespace
} // namespace hm
