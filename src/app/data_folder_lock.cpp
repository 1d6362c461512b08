#include "app/data_folder_lock.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace app {

namespace {

enum class Lock { Held, Busy, Failed };

/// flock: held by the open descriptor, so it ends with the process however it ends, and a
/// second open of the same file (another copy, or this one by mistake) is refused. It needs
/// no write access, so a read-only descriptor or a directory serves as well.
Lock lock(int fd, int& err)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return Lock::Held;
    }
    err = errno;
    return err == EWOULDBLOCK ? Lock::Busy : Lock::Failed;
}

/// The lock file opened however it can be: read-write (made when absent), else read-only,
/// else whatever stands at its name (a directory opens read-only too). Close-on-exec: a
/// scenario's restart replaces the program in this same process, and the new program must be
/// able to take the lock again.
int open_lock_file(const std::filesystem::path& file, int& err)
{
    for (int flags : {O_RDWR | O_CREAT, O_RDONLY}) {
        int fd = ::open(file.c_str(), flags | O_CLOEXEC, 0644);
        if (fd >= 0) {
            return fd;
        }
        err = errno;
    }
    return -1;
}

} // namespace

DataFolderLock::~DataFolderLock()
{
    release();
}

DataFolderLock::Result DataFolderLock::take(const std::filesystem::path& folder, std::string& why)
{
    release();
    const auto file = folder / kFileName;
    const std::string busy =
        "another copy of Harrowmere is already running on " + folder.string() + "; close it first";

    // The folder is locked as well as the file: a copy that cannot open the file (its mode
    // changed, or something else stands there) still meets the first copy on the folder.
    int folder_err = 0;
    int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0) {
        folder_err = errno;
    } else if (Lock l = lock(folder_fd, folder_err); l != Lock::Held) {
        ::close(folder_fd);
        folder_fd = -1;
        if (l == Lock::Busy) {
            why = busy;
            return Result::Taken;
        }
    }

    int file_err = 0;
    int file_fd = open_lock_file(file, file_err);
    if (file_fd >= 0) {
        if (Lock l = lock(file_fd, file_err); l != Lock::Held) {
            ::close(file_fd);
            file_fd = -1;
            if (l == Lock::Busy) {
                if (folder_fd >= 0) {
                    ::close(folder_fd);
                }
                why = busy;
                return Result::Taken;
            }
        }
    }

    if (folder_fd < 0 && file_fd < 0) {
        why = "cannot lock the data folder " + folder.string() + " (" + std::strerror(folder_err) +
              ") or " + file.string() + " (" + std::strerror(file_err) +
              "), so a second copy could not be kept off it; choose "
              "another folder with --data-dir";
        return Result::Unavailable;
    }
    folder_fd_ = folder_fd;
    file_fd_ = file_fd;
    return Result::Held;
}

void DataFolderLock::release()
{
    for (int* fd : {&file_fd_, &folder_fd_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

} // namespace app
