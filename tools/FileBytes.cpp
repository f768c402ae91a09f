/*
 * Reads a whole file into memory, and writes one by filling a temporary file and renaming it into
 * place. Both functions use POSIX calls directly, repeat a read or write that a signal
 * interrupted, and report a failure as text in `error`. They share no state.
 */
#include "FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tools {

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    // Non-blocking, so a FIFO named by mistake is refused below instead of waited on.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    // The check is made on the open descriptor, not on the path, so the file examined is the one
    // read below.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = path + (S_ISDIR(status.st_mode) ? " is a folder, not a file" : " is not a regular file");
        close(fd);
        return false;
    }
    uint8_t buffer[64 * 1024];
    bool failed = false;
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero is the end of the file and a negative result an error. After an error `bytes` keeps
        // what was read so far, so the caller must look at the answer.
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    close(fd);
    if (failed) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

bool WriteFileBytes(const std::string& path, const uint8_t* bytes, size_t length, std::string& error) {
    // mkstemp writes the real name over the X characters. Staying in the same folder keeps the
    // later rename within one file system.
    std::string temporary = path + ".partial-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < length) {
        const ssize_t put = write(fd, bytes + done, length - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            break;
        }
        // write may take fewer bytes than offered, so the next round goes on from `done`.
        done += static_cast<size_t>(put);
    }
    // fchmod and close can overwrite errno, so the value left by write is saved first.
    const int savedErrno = errno;
    // mkstemp makes the file private; published files are for everyone to read.
    (void)fchmod(fd, 0644);
    if (close(fd) != 0 || done != length) {
        error = "cannot write " + path + ": " + std::strerror(done != length ? savedErrno : errno);
        unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace tools
