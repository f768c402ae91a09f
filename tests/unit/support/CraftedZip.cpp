/*
 * Builds a ZIP archive with a single entry in memory: local header, name, data, an optional data
 * descriptor, then the central directory and the end record. The checksum comes from the real
 * content, while the sizes may be overridden, so the headers can contradict the data that is
 * there. Offsets are taken from the growing buffer, so the order of the writes is the layout of
 * the archive.
 */
#include "support/CraftedZip.h"

#include <zlib.h>

namespace testing_support {

namespace {

// Writes the low byte first and drops what lies above 16 bits; Put32 builds on it, so 0x04034b50
// comes out as 50 4B 03 04.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

std::vector<uint8_t> RawDeflate(const std::string& text) {
    z_stream stream{};
    // Negative window bits give a raw deflate stream without the zlib header and checksum, which
    // is what a ZIP entry holds.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the initialised stream, and it makes the buffer large enough for one
    // deflate call with Z_FINISH.
    std::vector<uint8_t> out(deflateBound(&stream, text.size()));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

std::vector<uint8_t> CraftZip(const CraftedZipEntry& entry) {
    const std::vector<uint8_t> data = entry.deflate
                                          ? RawDeflate(entry.content)
                                          : std::vector<uint8_t>(entry.content.begin(), entry.content.end());
    const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()),
                                                     static_cast<uInt>(entry.content.size())));
    // The cast keeps the low 32 bits: an override of 0x100000005 is written as 5.
    const uint32_t compressed =
        static_cast<uint32_t>(entry.compressedSize == UINT64_MAX ? data.size() : entry.compressedSize);
    const uint32_t uncompressed = static_cast<uint32_t>(
        entry.uncompressedSize == UINT64_MAX ? entry.content.size() : entry.uncompressedSize);
    const uint32_t flags = entry.dataDescriptor ? 0x0008 : 0;
    const uint32_t method = entry.deflate ? 8 : 0;
    const uint32_t nameLength = static_cast<uint32_t>(entry.name.size());

    std::vector<uint8_t> zip;
    Put32(zip, 0x04034b50);
    Put16(zip, 20);
    Put16(zip, flags);
    Put16(zip, method);
    Put32(zip, 0);  // time, date
    Put32(zip, entry.dataDescriptor ? 0 : crc);
    Put32(zip, entry.dataDescriptor ? 0 : compressed);
    Put32(zip, entry.dataDescriptor ? 0 : uncompressed);
    Put16(zip, nameLength);
    Put16(zip, 0);
    zip.insert(zip.end(), entry.name.begin(), entry.name.end());
    zip.insert(zip.end(), data.begin(), data.end());
    if (entry.dataDescriptor) {
        Put32(zip, 0x08074b50);
        Put32(zip, crc);
        Put32(zip, compressed);
        Put32(zip, uncompressed);
    }

    // Taken before the directory is written. A stored "content" named "entry.txt" gives 30 + 9 + 7
    // = 46 without a descriptor.
    const uint32_t directoryOffset = static_cast<uint32_t>(zip.size());
    Put32(zip, 0x02014b50);
    Put16(zip, 20);
    Put16(zip, 20);
    Put16(zip, flags);
    Put16(zip, method);
    Put32(zip, 0);
    Put32(zip, crc);
    Put32(zip, compressed);
    Put32(zip, uncompressed);
    Put16(zip, nameLength);
    Put16(zip, 0);  // extra
    Put16(zip, 0);  // comment
    Put16(zip, 0);  // disk
    Put16(zip, 0);  // internal attributes
    Put32(zip, 0);  // external attributes
    Put32(zip, 0);  // local header offset
    zip.insert(zip.end(), entry.name.begin(), entry.name.end());
    // The fixed part of 46 bytes plus the name, so 55 for a nine-byte name.
    const uint32_t directorySize = static_cast<uint32_t>(zip.size()) - directoryOffset;

    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    // The entry count appears twice, for this disk and for the whole archive.
    Put16(zip, 1);
    Put16(zip, 1);
    Put32(zip, directorySize);
    Put32(zip, directoryOffset);
    Put16(zip, 0);
    return zip;
}

}  // namespace testing_support
