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
        std::string with_end(text);
        with_end += '\n';
        file_.write(with_end);
    }
    if (lines_.size() == kKeptLines) {
        lines_.pop_front();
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
