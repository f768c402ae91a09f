#pragma once

#include "base/stream/BaseStream.h"

namespace kolib::stream {

// A stream over an open file descriptor. The descriptor is -1 when there is none.
class CHandleStream : public CBaseStream {
public:
    static constexpr int kInvalidHandle = -1;

    explicit CHandleStream(int handle = kInvalidHandle) : m_handle(handle) {}

    bool SetSize(int64_t size) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;

    int GetHandle() const { return m_handle; }

protected:
    int m_handle;
};

}  // namespace kolib::stream
