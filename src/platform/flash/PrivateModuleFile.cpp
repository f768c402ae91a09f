/*
 * Puts a module's bytes into a file in a directory of the user's own and answers that directory.
 * Install checks the directory first, then returns early if the file already matches; otherwise it
 * writes a temporary file, renames it into place and reads the result back. HoldsExactly serves
 * both comparisons, and failures of Install leave their reason in the error text.
 */
#include "platform/flash/PrivateModuleFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform::flash {

namespace {

// True when the file at `path` holds exactly these bytes.
bool HoldsExactly(const std::string& path, const uint8_t* data, size_t size) {
    // A link at the path makes the open fail, which counts as a mismatch.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    // Asking the open descriptor rather than the path makes these facts belong to the very file
    // read below.
    bool same = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
                static_cast<size_t>(status.st_size) == size;
    std::vector<uint8_t> chunk(64 * 1024);
    for (size_t at = 0; same && at < size;) {
        // A read may bring fewer bytes than asked for, so the position moves by what came. Zero
        // means the file ended early.
        const ssize_t got = read(fd, chunk.data(), std::min(chunk.size(), size - at));
        if (got <= 0) {
            same = false;
            break;
        }
        same = std::memcmp(chunk.data(), data + at, static_cast<size_t>(got)) == 0;
        at += static_cast<size_t>(got);
    }
    close(fd);
    return same;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t put = write(fd, data + done, size - done);
        // An interrupted write is repeated from the same position; a short one continues after the
        // bytes that were taken.
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

std::optional<std::string> PrivateModuleFile::Install(const std::string& base, const std::string& folder,
                                                      const std::string& name, const uint8_t* data,
                                                      size_t size, std::string& error) {
    // A slash would turn the folder or the name into more than one path component.
    if (base.empty() || folder.empty() || name.empty() || folder.find('/') != std::string::npos ||
        name.find('/') != std::string::npos) {
        error = "no place for the module";
        return std::nullopt;
    }
    const std::string directory = base + "/" + folder;
    // Makes one level, so the base must exist already. A directory left by an earlier run goes on
    // to the check below.
    if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        error = directory + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    // lstat does not follow a link, so a link to a directory is refused too. Any permission for
    // group or others also fails: 0750 is refused, 0700 passes.
    if (lstat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
        (status.st_mode & 0077) != 0) {
        error = directory + ": not a private directory of this user's";
        return std::nullopt;
    }
    const std::string path = directory + "/" + name;
    if (HoldsExactly(path, data, size)) {
        return directory;
    }
    const std::string temporary = path + ".new";
    // A temporary file left by an interrupted run would make the exclusive open below fail.
    unlink(temporary.c_str());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0500);
    if (fd < 0) {
        error = temporary + ": " + std::strerror(errno);
        return std::nullopt;
    }
    const bool written = WriteAll(fd, data, size);
    // Closed whether or not the writing worked; close can itself report a write error, so its
    // result counts.
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0 ||
        !HoldsExactly(path, data, size)) {
        error = path + ": cannot be written";
        unlink(temporary.c_str());
        return std::nullopt;
    }
    return directory;
}

}  // namespace platform::flash
