#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// One-entry ZIP archives written byte by byte, so a test can state sizes and flags that no honest
// archiver would write.
struct CraftedZipEntry {
    std::string name = "entry.txt";
    std::string content = "content";
    bool deflate = false;         // otherwise stored
    bool dataDescriptor = false;  // general-purpose bit 3: the local header carries zero sizes
    // Sizes written into the central directory (and the local header, unless dataDescriptor); unset
    // (UINT64_MAX) means the true ones. Only the low 32 bits are written.
    uint64_t compressedSize = UINT64_MAX;
    uint64_t uncompressedSize = UINT64_MAX;
};

std::vector<uint8_t> CraftZip(const CraftedZipEntry& entry);

}  // namespace testing_support
