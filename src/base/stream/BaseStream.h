#pragma once

#include <cstdint>

namespace kolib::stream {

enum SeekOrigin : int { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

// The stream interface. Operations answer -1 on failure.
class CBaseStream {
public:
    virtual ~CBaseStream() = default;

    // The size, found by seeking to the end; the position is left where it was.
    virtual int64_t GetSize();
    virtual bool SetSize(int64_t size);
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;

    // Copies `count` bytes from `source` through an 8192-byte buffer; a count of 0 copies the whole
    // source from its beginning. The source's position is restored afterwards. Answers the bytes copied.
    virtual int64_t CopyFrom(CBaseStream& source, int64_t count);
};

}  // namespace kolib::stream
