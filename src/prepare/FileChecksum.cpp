#include "prepare/FileChecksum.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/Log.h"
#include "base/stream/FileStream.h"
#include "prepare/HeadScramble.h"
#include "prepare/SuffixList.h"

namespace prepare {

namespace {

// Files are read in steps of this size: large files need no large buffer, and the steps are big enough
// that the CRC, not the reads, sets the pace.
constexpr size_t kChunkBytes = 64 * 1024;

enum class Rule { kNone, kCrc, kSize };

Rule RuleFor(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) {
        return Rule::kNone;
    }
    const std::string extension = path.substr(dot + 1);
    return GetSuffixList().find(extension) != std::string::npos ? Rule::kCrc : Rule::kSize;
}

uLong Crc(uLong crc, const uint8_t* data, size_t length) {
    // zlib's crc32 takes a uInt length; feed it in pieces that fit.
    while (length > 0) {
        const size_t piece = std::min<size_t>(length, 1u << 30);
        crc = crc32(crc, data, static_cast<uInt>(piece));
        data += piece;
        length -= piece;
    }
    return crc;
}

}  // namespace

std::optional<int32_t> TryFileChecksum(const std::string& path, bool scrambled) {
    const Rule rule = RuleFor(path);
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
    std::vector<uint8_t> chunk(kChunkBytes);
    uLong crc = crc32(0, nullptr, 0);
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
    return static_cast<int32_t>(static_cast<uint32_t>(crc));
}

int32_t FileChecksum(const std::string& path, bool scrambled) {
    const std::optional<int32_t> checksum = TryFileChecksum(path, scrambled);
    if (!checksum) {
        kolib::LogError(errno, "FileChecksum: cannot read %s", path.c_str());
        return 0;
    }
    return *checksum;
}

int32_t BufferChecksum(const std::string& name, const uint8_t* data, size_t length) {
    switch (RuleFor(name)) {
        case Rule::kNone:
            return 0;
        case Rule::kSize:
            return static_cast<int32_t>(static_cast<uint32_t>(length));
        case Rule::kCrc:
            break;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(Crc(crc32(0, nullptr, 0), data, length)));
}

}  // namespace prepare
