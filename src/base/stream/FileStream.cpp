#include "base/stream/FileStream.h"

#include <fcntl.h>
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
    int fd;
    do {
        fd = open(path.c_str(), OpenFlags(flags), 0644);
    } while (fd < 0 && errno == EINTR);
    m_handle = fd < 0 ? kInvalidHandle : fd;
}

CFileStream::~CFileStream() {
    if (m_handle != kInvalidHandle) {
        close(m_handle);
    }
}

}  // namespace kolib::stream
