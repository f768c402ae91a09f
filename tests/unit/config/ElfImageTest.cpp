/*
 * Checks the computation of where an ELF image ends, which is what locates data appended to an
 * executable. A real program covers the ordinary case, with and without extra bytes behind it. A
 * hand-built 32-bit big-endian file covers the other byte order, and damaged copies of it must
 * give no answer instead of a wrong one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/ElfImage.h"
#include "support/TestSupport.h"

using config::ComputeElfImageEnd;

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Overwrites bytes in place and never grows the vector, so offset + width must lie within it. For
// width 4 the first byte takes shift 24 in big-endian order and shift 0 in little-endian order.
void Put(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, int width, bool bigEndian = false) {
    for (int i = 0; i < width; ++i) {
        const int shift = 8 * (bigEndian ? width - 1 - i : i);
        bytes[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> shift);
    }
}

// A 32-bit big-endian ELF file: header, one segment and two sections (one NOBITS) whose ends decide.
std::vector<uint8_t> Elf32BigEndian(size_t fileSize) {
    // Fields not set below stay zero. The size must be at least 180, since two section headers of
    // 40 bytes start at 100.
    std::vector<uint8_t> elf(fileSize, 0);
    std::memcpy(elf.data(),
                "\x7F"
                "ELF",
                4);
    elf[4] = 1;                 // 32-bit
    elf[5] = 2;                 // big-endian
    Put(elf, 28, 52, 4, true);  // program headers right after the header
    Put(elf, 42, 32, 2, true);
    Put(elf, 44, 1, 2, true);
    Put(elf, 32, 100, 4, true);  // section headers at 100
    Put(elf, 46, 40, 2, true);
    Put(elf, 48, 2, 2, true);
    Put(elf, 52 + 4, 200, 4, true);  // segment offset
    Put(elf, 52 + 16, 50, 4, true);  // segment file size: ends at 250
    Put(elf, 100 + 4, 1, 4, true);   // section 0: PROGBITS
    Put(elf, 100 + 16, 240, 4, true);
    Put(elf, 100 + 20, 20, 4, true);  // ends at 260
    Put(elf, 140 + 4, 8, 4, true);    // section 1: NOBITS, ignored even though it "ends" at 5000
    Put(elf, 140 + 16, 260, 4, true);
    Put(elf, 140 + 20, 4740, 4, true);
    return elf;
}

}  // namespace

TEST(ElfImage, OwnExecutableEndsAtItsFileSize) {
    const std::string self = testing_support::ReadFile(FIXTURE_PROGRAM);
    ASSERT_GT(self.size(), 64u);
    const auto end = ComputeElfImageEnd(reinterpret_cast<const uint8_t*>(self.data()), self.size());
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(*end, self.size());

    // No header, section or segment refers to the added bytes, so the computed end must not move.
    const std::string packed = self + "appended package bytes";
    const auto packedEnd = ComputeElfImageEnd(reinterpret_cast<const uint8_t*>(packed.data()), packed.size());
    ASSERT_TRUE(packedEnd.has_value());
    EXPECT_EQ(*packedEnd, self.size());
}

TEST(ElfImage, LargestEndOfTablesSectionsAndSegmentsInEitherByteOrder) {
    const std::vector<uint8_t> elf = Elf32BigEndian(300);
    const auto end = ComputeElfImageEnd(elf.data(), elf.size());
    ASSERT_TRUE(end.has_value());
    // The candidates are 84 for the program headers, 180 for the section headers, 250 for the
    // segment and 260 for section 0; the largest wins.
    EXPECT_EQ(*end, 260u);
}

TEST(ElfImage, MalformedFilesAnswerNothing) {
    std::vector<uint8_t> tableOutside = Elf32BigEndian(300);
    // Two headers of 40 bytes from 290 would end at 370, beyond the 300 bytes present.
    Put(tableOutside, 32, 290, 4, true);  // section table runs past the end of the file
    std::vector<uint8_t> sectionOutside = Elf32BigEndian(300);
    // Section 0 now claims to end at 240 + 1000 = 1240.
    Put(sectionOutside, 100 + 20, 1000, 4, true);
    std::vector<uint8_t> badClass = Elf32BigEndian(300);
    // ELF defines only the classes 1 (32-bit) and 2 (64-bit).
    badClass[4] = 3;

    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"not ELF", Bytes("MZ\x90\x00 this is something else entirely, long enough")},
        {"header cut short", Bytes("\x7F"
                                   "ELF\x02\x01\x01")},
        {"table outside", tableOutside},
        {"section outside", sectionOutside},
        {"unknown class", badClass},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ComputeElfImageEnd(bytes.data(), bytes.size()).has_value());
    }
}
