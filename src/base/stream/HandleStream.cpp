/*
 * Reads, writes, seeks and resizes through the descriptor in m_handle, with failures turned into
 * -1 or false. Read, Write and SetSize share the descriptor's one file position, so each call
 * continues where the last left it.
 */
#include "base/stream/HandleStream.h"

#include <unistd.h>

#include <cerrno>

namespace kolib::stream {

bool CHandleStream::SetSize(int64_t size) {
    // Seeking first rejects a negative size and leaves the position at the new end.
    if (Seek(size, kSeekBegin) < 0) {
        return false;
    }
    return ftruncate(m_handle, size) == 0;
}

int64_t CHandleStream::Seek(int64_t offset, int origin) {
    int whence = SEEK_SET;
    if (origin == kSeekCurrent) {
        whence = SEEK_CUR;
    } else if (origin == kSeekEnd) {
        whence = SEEK_END;
    } else if (origin != kSeekBegin) {
        return -1;
    }
    const off_t result = lseek(m_handle, offset, whence);
    return result < 0 ? -1 : static_cast<int64_t>(result);
}

int64_t CHandleStream::Read(void* buffer, int64_t count) {
    ssize_t got;
    // A signal that arrives before any data gives EINTR, so the read is retried; 0 still means end
    // of file.
    do {
        got = read(m_handle, buffer, static_cast<size_t>(count));
    } while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : static_cast<int64_t>(got);
}

int64_t CHandleStream::Write(const void* buffer, int64_t count) {
    // A file write may be short only on a full disk; write the rest so callers see one answer per call.
    const char* bytes = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t put = write(m_handle, bytes + done, static_cast<size_t>(count - done));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // Bytes already written are reported ahead of the error; -1 means none were.
            return done > 0 ? done : -1;
        }
        done += put;
    }
    return done;
}

}  // namespace kolib::stream
