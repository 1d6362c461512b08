#include "app/data_folder_lock.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace app {

DataFolderLock::~DataFolderLock()
{
    release();
}

DataFolderLock::Result DataFolderLock::take(const std::filesystem::path& folder, std::string& why)
{
    release();
    const auto file = folder / kFileName;
    // Close-on-exec: a scenario's restart replaces the program in this same process, and the
    // new program must be able to take the lock again.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = "cannot make " + file.string() + " (" + std::strerror(errno) + ")";
        return Result::Unlocked;
    }
    // flock: held by the open file, so it ends with the process however it ends, and a second
    // open of the same file (another copy, or this one by mistake) is refused.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            why = "another copy of Harrowmere is already running on " + folder.string() +
                  "; close it first";
            return Result::Taken;
        }
        why = "cannot lock " + file.string() + " (" + std::strerror(err) + ")";
        return Result::Unlocked;
    }
    fd_ = fd;
    return Result::Held;
}

void DataFolderLock::release()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace app
