#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kolib::file {

// A ZIP archive read in place from a memory range (minizip over an in-memory I/O layer). The bytes
// must outlive the archive. The end-of-central-directory record is searched backwards from the end of
// the range, so up to 64 KiB of other bytes may follow the archive.
class CZipArchive {
public:
    enum class NameCase { kSensitive, kInsensitive };
    enum class ReadResult { kOk, kNotFound, kCorrupt };

    CZipArchive() = default;
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    // Answers false when the bytes hold no readable archive.
    bool Open(const uint8_t* data, uint64_t size);
    void Close();
    bool IsOpen() const { return m_handle != nullptr; }

    bool Contains(const std::string& name, NameCase nameCase) const;

    // Inflates the whole entry into `out` (sized exactly). kCorrupt when the entry's sizes are impossible
    // for the archive's length, when inflating fails or the bytes do not match the entry's CRC-32 or
    // size. The output is allocated from the checked size and may still throw std::bad_alloc: callers
    // that face untrusted archives catch it at their boundary.
    ReadResult ReadEntry(const std::string& name, NameCase nameCase, std::vector<uint8_t>& out) const;

    // Names of every entry, in archive order.
    std::vector<std::string> EntryNames() const;

    // The read position of minizip's I/O callbacks over the archive bytes.
    struct MemorySource {
        const uint8_t* data = nullptr;
        uint64_t size = 0;
        uint64_t position = 0;
    };

private:
    bool Locate(const std::string& name, NameCase nameCase) const;

    MemorySource m_source;
    void* m_handle = nullptr;  // unzFile
};

}  // namespace kolib::file
