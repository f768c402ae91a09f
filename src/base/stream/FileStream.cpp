#include "base/stream/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kolib::stream {

namespace {

int OpenFlags(unsigned flags) {
    if (flags & kFileCreate) {
        return O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC;
    }
    const bool read = flags & (kFileRead | kFileShareRead);
    const bool write = flags & (kFileWrite | kFileShareWrite);
    int access = O_RDONLY;
    if (read && write) {
        access = O_RDWR;
    } else if (write) {
        access = O_WRONLY;
    }
    return access | O_CLOEXEC;
}

}  // namespace

CFileStream::CFileStream(const std::string& path, unsigned flags) : m_fileName(path) {
    // An existing file is opened without waiting: a FIFO or device in its place would otherwise block
    // the caller until some other process opens the other end. Only a regular file is taken.
    const bool existing = (flags & kFileCreate) == 0;
    int fd;
    do {
        fd = open(path.c_str(), OpenFlags(flags) | (existing ? O_NONBLOCK : 0), 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 && existing) {
        struct stat status {};
        if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            close(fd);
            fd = -1;
        } else {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        }
    }
    m_handle = fd < 0 ? kInvalidHandle : fd;
}

CFileStream::~CFileStream() {
    if (m_handle != kInvalidHandle) {
        close(m_handle);
    }
}

}  // namespace kolib::stream
