#include "prepare/FileChecksum.h"

#include <libdeflate.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/Log.h"
#include "base/stream/FileStream.h"
#include "prepare/HeadScramble.h"

namespace prepare {

namespace {

// Files are read in steps of this size: large files need no large buffer, and the steps are big enough
// that the CRC, not the reads, sets the pace.
constexpr size_t kChunkBytes = 64 * 1024;
// From this size on a file is mapped rather than read: no copy, and the mapping's set-up is paid back.
constexpr size_t kMapBytes = 1024 * 1024;

enum class Rule { kNone, kCrc, kSize };

Rule RuleFor(const std::string& path, const SuffixList& suffixes) {
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) {
        return Rule::kNone;
    }
    const std::string extension = path.substr(dot + 1);
    return suffixes.Lists(extension) ? Rule::kCrc : Rule::kSize;
}

// CRC-32 with zlib's polynomial and conventions (libdeflate's is the same function, several times faster).
uint32_t Crc(uint32_t crc, const uint8_t* data, size_t length) {
    return libdeflate_crc32(crc, data, length);
}

// The CRC of a whole regular file of `size` bytes through a read-only mapping: the page cache's pages
// are read in place, with no copy. Nothing when the file cannot be mapped (the caller then reads it).
std::optional<uint32_t> MappedCrc(int fd, size_t size, bool scrambled) {
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (map == MAP_FAILED) {
        return std::nullopt;
    }
    const auto* bytes = static_cast<const uint8_t*>(map);
    uint32_t crc = 0;
    size_t done = 0;
    if (scrambled) {
        uint8_t head[kScrambledHeadBytes];
        const size_t headBytes = std::min<size_t>(kScrambledHeadBytes, size);
        std::copy(bytes, bytes + headBytes, head);
        ScrambleHead(head, headBytes);
        crc = Crc(crc, head, headBytes);
        done = headBytes;
    }
    crc = Crc(crc, bytes + done, size - done);
    munmap(map, size);
    return crc;
}

}  // namespace

std::optional<int32_t> TryFileChecksum(const std::string& path, bool scrambled, const SuffixList& suffixes) {
    const Rule rule = RuleFor(path, suffixes);
    if (rule == Rule::kNone) {
        return 0;
    }
    // Read access is enough; asking for more would fail on read-only files.
    kolib::stream::CFileStream file(path, kolib::stream::kFileRead);
    struct stat status {};
    if (!file.IsOpen() || fstat(file.GetHandle(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    if (rule == Rule::kSize) {
        return static_cast<int32_t>(static_cast<uint32_t>(status.st_size));
    }
    // Large files are read through a mapping; small ones (and any file that cannot be mapped) in steps.
    if (static_cast<size_t>(status.st_size) >= kMapBytes) {
        if (const auto crc = MappedCrc(file.GetHandle(), static_cast<size_t>(status.st_size), scrambled)) {
            return static_cast<int32_t>(*crc);
        }
    }
    std::vector<uint8_t> chunk(kChunkBytes);
    uint32_t crc = 0;
    bool first = true;
    for (;;) {
        const int64_t got = file.Read(chunk.data(), static_cast<int64_t>(chunk.size()));
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        if (first && scrambled) {
            ScrambleHead(chunk.data(), std::min<size_t>(kScrambledHeadBytes, static_cast<size_t>(got)));
        }
        first = false;
        crc = Crc(crc, chunk.data(), static_cast<size_t>(got));
    }
    return static_cast<int32_t>(crc);
}

int32_t FileChecksum(const std::string& path, bool scrambled, const SuffixList& suffixes) {
    const std::optional<int32_t> checksum = TryFileChecksum(path, scrambled, suffixes);
    if (!checksum) {
        kolib::LogError(errno, "FileChecksum: cannot read %s", path.c_str());
        return 0;
    }
    return *checksum;
}

int32_t BufferChecksum(const std::string& name, const uint8_t* data, size_t length,
                       const SuffixList& suffixes) {
    CRunningChecksum checksum(name, suffixes);
    checksum.Add(data, length);
    return checksum.Result();
}

CRunningChecksum::CRunningChecksum(const std::string& name, const SuffixList& suffixes)
    : m_rule(static_cast<int>(RuleFor(name, suffixes))) {}

void CRunningChecksum::Add(const uint8_t* data, size_t length) {
    if (m_rule == static_cast<int>(Rule::kCrc)) {
        m_crc = Crc(m_crc, data, length);
    }
    m_length += length;
}

int32_t CRunningChecksum::Result() const {
    switch (static_cast<Rule>(m_rule)) {
        case Rule::kNone:
            return 0;
        case Rule::kSize:
            return static_cast<int32_t>(static_cast<uint32_t>(m_length));
        case Rule::kCrc:
            break;
    }
    return static_cast<int32_t>(m_crc);
}

}  // namespace prepare
