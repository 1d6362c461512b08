#pragma once
// One running game per data folder. Two copies on one folder would each save their own view
// of the progress over the other's (coins earned in one copy lost at the other's next save),
// so the first copy holds an advisory lock on a file in the folder for its whole life and a
// second copy refuses to start before it touches anything there.

#include <filesystem>
#include <string>

namespace app {

class DataFolderLock {
  public:
    enum class Result {
        Held,    ///< this process holds the folder
        Taken,   ///< another running copy holds it: do not start
        Unlocked ///< the lock file cannot be made (a read-only folder): start, unguarded
    };

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    /// Tries once to take the folder's lock (the file "harrowmere.lock"); never waits. `why`
    /// says what went wrong for Taken and Unlocked.
    Result take(const std::filesystem::path& folder, std::string& why);
    /// Lets go of the folder (also on destruction and at any process end, even kill -9).
    void release();

    static constexpr const char* kFileName = "harrowmere.lock";

  private:
    int fd_ = -1;
};

} // namespace app
