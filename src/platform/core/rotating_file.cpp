/*
 * Appends text to a file and keeps its own byte count, so the size on disk is read only at
 * opening. Both opening and writing go through one rotation step, which closes the stream before
 * the rename.
 */
#include "platform/core/rotating_file.hpp"

#include <system_error>

namespace hm {

RotatingFile::~RotatingFile()
{
    close();
}

bool RotatingFile::open(const std::filesystem::path& file, uintmax_t limit)
{
    close();
    path_ = file;
    limit_ = limit;
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    size_ = ec ? 0 : size;
    if (size_ >= limit_) {
        rotate();
        return file_ != nullptr;
    }
    file_ = std::fopen(file.c_str(), "a");
    return file_ != nullptr;
}

void RotatingFile::write(std::string_view text)
{
    if (!file_) {
        return;
    }
    // An empty file takes a text of any length, as rotating would gain nothing. With a limit of
    // 100 and 95 bytes held, 5 more fit and 6 rotate.
    if (size_ > 0 && size_ + text.size() > limit_) {
        rotate();
        if (!file_) {
            return;
        }
    }
    size_ += std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
}

void RotatingFile::close()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void RotatingFile::rotate()
{
    close();
    std::error_code ec;
    std::filesystem::path old = path_;
    old += ".1";
    // Replaces the older one. When the name cannot move, the file starts over rather than grow.
    std::filesystem::rename(path_, old, ec);
    file_ = std::fopen(path_.c_str(), "w");
    size_ = 0;
}

} // namespace hm
