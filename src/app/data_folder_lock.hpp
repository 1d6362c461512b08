#pragma once
// One running game per data folder. Two copies on one folder would each save their own view
// of the progress over the other's (coins earned in one copy lost at the other's next save),
// so the first copy holds an advisory lock in the folder for its whole life and a second copy
// refuses to start before it touches anything there. A folder whose lock cannot be taken is
// not played either: running unguarded is how two copies came to share one folder.

#include <filesystem>
#include <string>

namespace app {

class DataFolderLock {
  public:
    enum class Result {
        Held,       ///< this process holds the folder
        Taken,      ///< another running copy holds it: do not start
        Unavailable ///< nothing in the folder can be locked: do not start either
    };

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    /// Tries once to take the folder's lock (the folder itself and the file "harrowmere.lock"
    /// in it); never waits. `why` says what went wrong for Taken and Unavailable.
    Result take(const std::filesystem::path& folder, std::string& why);
    /// Lets go of the folder (also on destruction and at any process end, even kill -9).
    void release();

    static constexpr const char* kFileName = "harrowmere.lock";

  private:
    int folder_fd_ = -1;
    int file_fd_ = -1;
};

} // namespace app
