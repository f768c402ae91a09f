/*
 * Walks the ELF header and the tables it names, and keeps one running maximum, `end`, of the file
 * ranges they claim. The class byte picks a layout of field offsets and the byte-order byte
 * configures the reader, so a single walk serves 32 and 64 bit files in either order. Each range
 * passes a bounds check before anything in it is read, and one range outside the buffer makes the
 * whole answer empty.
 */
#include "config/ElfImage.h"

#include <algorithm>
#include <cstring>

namespace config {

namespace {

// Sections of this type (such as .bss) state a size but take no bytes in the file.
constexpr uint32_t kSectionNoBits = 8;

// Reads little- or big-endian unsigned integers from a bounded byte range.
class CHeaderReader {
public:
    CHeaderReader(const uint8_t* data, uint64_t size, bool bigEndian)
        : m_data(data), m_size(size), m_bigEndian(bigEndian) {}

    // Subtracting from m_size instead of adding offset and length avoids wrap-around: with a huge
    // offset the sum could overflow to a small number and pass. For size 100, offset 90 and length
    // 20, 20 is more than the 10 left, so the answer is false.
    bool Has(uint64_t offset, uint64_t length) const { return offset <= m_size && length <= m_size - offset; }

    // Does no bounds check itself; callers must have covered the range with Has or Extend. Bytes
    // are taken most significant first, so little-endian input is walked from its last byte: 34 12
    // gives 0x1234.
    uint64_t Read(uint64_t offset, int bytes) const {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const uint64_t byte = m_data[offset + static_cast<uint64_t>(m_bigEndian ? i : bytes - 1 - i)];
            value = (value << 8) | byte;
        }
        return value;
    }

private:
    const uint8_t* m_data;
    uint64_t m_size;
    bool m_bigEndian;
};

// Field offsets and widths of the two ELF classes.
struct ElfLayout {
    int word;  // size of addresses and offsets
    uint64_t headerSize, phoff, shoff, phentsize, phnum, shentsize, shnum;
    uint64_t phOffsetField, phFileSizeField;
    uint64_t shTypeField, shOffsetField, shSizeField;
};

constexpr ElfLayout kElf32{4, 52, 28, 32, 42, 44, 46, 48, 4, 16, 4, 16, 20};
constexpr ElfLayout kElf64{8, 64, 32, 40, 54, 56, 58, 60, 8, 32, 4, 24, 32};

// Adds offset + size to `end` when the range lies inside the file; answers false otherwise.
bool Extend(const CHeaderReader& reader, uint64_t offset, uint64_t size, uint64_t& end) {
    if (!reader.Has(offset, size)) {
        return false;
    }
    // Has proved that the sum is at most the buffer size, so it cannot wrap.
    end = std::max(end, offset + size);
    return true;
}

}  // namespace

std::optional<uint64_t> ComputeElfImageEnd(const uint8_t* data, uint64_t size) {
    if (data == nullptr || size < 16 ||
        std::memcmp(data,
                    "\x7F"
                    "ELF",
                    4) != 0) {
        return std::nullopt;
    }
    const uint8_t elfClass = data[4];
    const uint8_t byteOrder = data[5];
    if ((elfClass != 1 && elfClass != 2) || (byteOrder != 1 && byteOrder != 2)) {
        return std::nullopt;
    }
    const ElfLayout& layout = elfClass == 1 ? kElf32 : kElf64;
    const CHeaderReader reader(data, size, byteOrder == 2);
    if (!reader.Has(0, layout.headerSize)) {
        return std::nullopt;
    }
    uint64_t end = layout.headerSize;

    const uint64_t phoff = reader.Read(layout.phoff, layout.word);
    const uint64_t phentsize = reader.Read(layout.phentsize, 2);
    const uint64_t phnum = reader.Read(layout.phnum, 2);
    if (phnum > 0) {
        // An entry must reach past the last field read from it: 16 + 4 = 20 bytes for 32 bit, 32 +
        // 8 = 40 for 64 bit. Both factors of the table size are 16-bit values, so the product fits
        // easily.
        if (phentsize < layout.phFileSizeField + static_cast<uint64_t>(layout.word) ||
            !Extend(reader, phoff, phentsize * phnum, end)) {
            return std::nullopt;
        }
        for (uint64_t i = 0; i < phnum; ++i) {
            const uint64_t entry = phoff + i * phentsize;
            const uint64_t offset = reader.Read(entry + layout.phOffsetField, layout.word);
            const uint64_t fileSize = reader.Read(entry + layout.phFileSizeField, layout.word);
            // An empty segment claims no bytes, so its offset is not checked and cannot fail the
            // file.
            if (fileSize > 0 && !Extend(reader, offset, fileSize, end)) {
                return std::nullopt;
            }
        }
    }

    const uint64_t shoff = reader.Read(layout.shoff, layout.word);
    const uint64_t shentsize = reader.Read(layout.shentsize, 2);
    const uint64_t shnum = reader.Read(layout.shnum, 2);
    if (shnum > 0) {
        if (shentsize < layout.shSizeField + static_cast<uint64_t>(layout.word) ||
            !Extend(reader, shoff, shentsize * shnum, end)) {
            return std::nullopt;
        }
        for (uint64_t i = 0; i < shnum; ++i) {
            const uint64_t entry = shoff + i * shentsize;
            const uint64_t type = reader.Read(entry + layout.shTypeField, 4);
            const uint64_t offset = reader.Read(entry + layout.shOffsetField, layout.word);
            const uint64_t sectionSize = reader.Read(entry + layout.shSizeField, layout.word);
            if (type != kSectionNoBits && sectionSize > 0 && !Extend(reader, offset, sectionSize, end)) {
                return std::nullopt;
            }
        }
    }
    return end;
}

}  // namespace config
