#pragma once
// An append-only text file that cannot grow without limit across runs: when it reaches its
// limit (at opening, or while written) it becomes "<name>.1", replacing the older one, and a new
// file starts. So the log and the analytics file hold at most about twice the limit each.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace hm {

class RotatingFile {
  public:
    static constexpr uintmax_t kDefaultLimit = 1024 * 1024;

    RotatingFile() = default;
    ~RotatingFile();
    RotatingFile(const RotatingFile&) = delete;
    RotatingFile& operator=(const RotatingFile&) = delete;

    /// Opens `file` for appending, first moving it to "<file>.1" when it is at the limit.
    /// False when it cannot be opened (the writes are then dropped).
    bool open(const std::filesystem::path& file, uintmax_t limit = kDefaultLimit);
    /// Appends and flushes; moves the file on first when this write would pass the limit.
    void write(std::string_view text);
    void close();
    bool is_open() const { return file_ != nullptr; }

  private:
    void rotate();

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    uintmax_t size_ = 0;
    uintmax_t limit_ = kDefaultLimit;
};

} // namespace hm
