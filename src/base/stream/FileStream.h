#pragma once

#include <string>

#include "base/stream/HandleStream.h"

namespace kolib::stream {

// Open flags of CFileStream.
enum FileStreamFlags : unsigned {
    kFileRead = 0x1,
    kFileWrite = 0x2,
    kFileShareRead = 0x100,   // also read access
    kFileShareWrite = 0x200,  // also write access
    kFileShareDelete = 0x400,
    kFileCreate = 0x1000,  // create or replace, read and write access; other bits are ignored
};

// Mode used to write a file: create, read/write.
constexpr unsigned kFileModeCreate = kFileCreate | kFileWrite;
// Mode used to read a file: read and write access, sharing reads.
constexpr unsigned kFileModeOpen = kFileShareRead | kFileRead | kFileWrite;

// A file opened at construction. Without kFileCreate the file must exist. When the open fails the
// handle is kInvalidHandle, which callers test. Linux has no share modes: the share bits only imply
// the access they name.
class CFileStream : public CHandleStream {
public:
    CFileStream(const std::string& path, unsigned flags);
    ~CFileStream() override;
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    const std::string& GetFileName() const { return m_fileName; }
    bool IsOpen() const { return m_handle != kInvalidHandle; }

private:
    std::string m_fileName;
};

}  // namespace kolib::stream
