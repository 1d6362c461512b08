#pragma once
// A fresh folder under the temp directory, made by mkdtemp so that no two tests (or two ctest
// processes running in parallel) ever share one, and removed with the object.

#include <filesystem>
#include <string_view>

namespace hm::test {

class TempDir {
  public:
    explicit TempDir(std::string_view tag);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// Empty when the folder could not be made.
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

} // namespace hm::test
