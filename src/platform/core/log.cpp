#include "platform/core/log.hpp"

#include <algorithm>

namespace hm {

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
    if (lines_.size() == kKeptLines) {
        // The oldest line's buffer holds the newest.
        std::string reused = std::move(lines_.front());
        lines_.pop_front();
        reused.assign(text);
        lines_.push_back(std::move(reused));
        return;
    }
    lines_.emplace_back(text);
}

void Log::open_file(const std::filesystem::path& file)
{
    std::lock_guard lock(mutex_);
    file_.open(file);
}

bool Log::contains(std::string_view text) const
{
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l == text; });
}

void Log::clear()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
}

} // namespace hm
