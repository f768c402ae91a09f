/*
 * Judges by owner and mode bits whether other users can alter a folder, and creates files that
 * replace whatever held the name.
 */
#include "base/file/PrivateFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kolib::file {

bool OthersMayWriteFolder(const struct stat& info, uid_t user) {
    const bool ownerTrusted = info.st_uid == user || info.st_uid == 0;
    return !ownerTrusted || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool OthersMayWriteFolder(const std::string& path, int& error) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error = errno;
        return true;
    }
    error = 0;
    return OthersMayWriteFolder(info, geteuid());
}

int CreateFreshFile(const std::string& path, mode_t mode) {
    // ENOENT only means the name was already free. A link is removed itself, not its target.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        return -1;
    }
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

}  // namespace kolib::file
