#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::sys {

// A whole file mapped read-only into memory, unmapped and closed on destruction.
class CMappedFile {
public:
    enum class Result { kOk, kOpenFailed, kMapFailed };

    CMappedFile() = default;
    ~CMappedFile();
    CMappedFile(const CMappedFile&) = delete;
    CMappedFile& operator=(const CMappedFile&) = delete;

    // Opens and maps `path`. An empty file maps to no bytes and still answers kOk.
    Result Open(const std::string& path);
    void Close();

    const uint8_t* Data() const { return m_data; }
    uint64_t Size() const { return m_size; }

private:
    int m_fd = -1;
    uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
};

}  // namespace platform::sys
