// Opens arbitrary bytes as the package/dictionary ZIP archive held in memory and reads every entry,
// both by its own name and by a case-folded one, the way the client reads its package and the CDN's
// dictionary archive. A lying header must end as kCorrupt, never as a read outside the bytes or an
// allocation far beyond what the archive could hold.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/file/ZipArchive.h"

namespace {

using kolib::file::CZipArchive;

// What any entry of an archive of `archiveSize` bytes may inflate to: deflate expands at most 1032 to 1.
uint64_t LargestPossibleEntry(uint64_t archiveSize) {
    return archiveSize * 1032 + 64;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);  // exact size: a read beyond it is seen
    CZipArchive archive;
    if (!archive.Open(bytes.data(), bytes.size())) {
        return 0;
    }
    for (const std::string& name : archive.EntryNames()) {
        std::vector<uint8_t> out;
        if (archive.ReadEntry(name, CZipArchive::NameCase::kSensitive, out) == CZipArchive::ReadResult::kOk &&
            out.size() > LargestPossibleEntry(size)) {
            __builtin_trap();
        }
        std::string upper = name;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        archive.Contains(upper, CZipArchive::NameCase::kInsensitive);
        archive.ReadEntry(upper, CZipArchive::NameCase::kInsensitive, out);
    }
    std::vector<uint8_t> settings;
    archive.ReadEntry("config/cg.txt", CZipArchive::NameCase::kSensitive, settings);
    return 0;
}
