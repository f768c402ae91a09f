/*
 * Holds a descriptor and a read-only view of one file as a pair, both released by Close, which
 * every failure after the open also goes through.
 */
#include "platform/sys/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::sys {

CMappedFile::~CMappedFile() {
    Close();
}

CMappedFile::Result CMappedFile::Open(const std::string& path) {
    // Lets one object be reused: the earlier view is released before its fields are overwritten.
    Close();
    m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        return Result::kOpenFailed;
    }
    struct stat info {};
    if (fstat(m_fd, &info) != 0) {
        Close();
        return Result::kOpenFailed;
    }
    m_size = static_cast<uint64_t>(info.st_size);
    // mmap rejects a length of zero, so an empty file keeps a null data pointer.
    if (m_size == 0) {
        return Result::kOk;
    }
    void* view = mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, m_fd, 0);
    if (view == MAP_FAILED) {
        Close();
        return Result::kMapFailed;
    }
    m_data = static_cast<uint8_t*>(view);
    return Result::kOk;
}

void CMappedFile::Close() {
    if (m_data != nullptr) {
        munmap(m_data, m_size);
        m_data = nullptr;
    }
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    // Reset last, because munmap above still needs the length.
    m_size = 0;
}

}  // namespace platform::sys
