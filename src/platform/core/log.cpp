#include "platform/core/log.hpp"

#include <algorithm>

namespace hm {

std::string_view LogLines::operator[](size_t i) const
{
    const Entry& e = entries_[(head_ + i) % kMaxLines];
    return {chars_.get() + e.offset, e.size};
}

void LogLines::pop_front()
{
    head_ = (head_ + 1) % kMaxLines;
    --count_;
}

void LogLines::push(std::string_view text)
{
    if (!chars_) {
        // Not written until lines fill them, so the pages a short run never reaches cost no
        // resident memory.
        chars_ = std::make_unique_for_overwrite<char[]>(kChars);
        entries_ = std::make_unique_for_overwrite<Entry[]>(kMaxLines);
    }
    const size_t n = std::min(text.size(), kChars);
    size_t at = end_;
    if (at + n > kChars) {
        // A line stays in one piece: it starts again at the front, and the lines left at the
        // back (the oldest ones, past end_) go first.
        while (count_ > 0 && entries_[head_].offset >= end_) {
            pop_front();
        }
        at = 0;
    }
    // The oldest lines lie just after the new one's place, in order: they go while they are in
    // its way (an empty line counts as one character, so none is passed over).
    auto in_the_way = [&](const Entry& e) {
        return e.offset < at + n && at < e.offset + std::max<size_t>(e.size, 1);
    };
    while (count_ > 0 && (count_ == kMaxLines || in_the_way(entries_[head_]))) {
        pop_front();
    }
    if (count_ == 0) {
        head_ = 0;
    }
    std::copy_n(text.data(), n, chars_.get() + at);
    entries_[(head_ + count_) % kMaxLines] = {at, n};
    ++count_;
    end_ = at + n;
}

void LogLines::clear()
{
    head_ = 0;
    count_ = 0;
    end_ = 0;
}

Log::~Log() = default;

void Log::line(std::string_view text)
{
    std::lock_guard lock(mutex_);
    if (echo_) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    }
    if (file_.is_open()) {
        file_line_.assign(text); // one buffer for every line: one write, no allocation
        file_line_ += '\n';
        file_.write(file_line_);
    }
    lines_.push(text);
}

void Log::open_file(const std::filesystem::path& file)
{
    std::lock_guard lock(mutex_);
    file_.open(file);
}

bool Log::contains(std::string_view text) const
{
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [&](std::string_view l) { return l == text; });
}

void Log::clear()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
}

} // namespace hm
