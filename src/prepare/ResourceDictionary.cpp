/*
 * Carries the resource dictionary from a downloaded archive to a file on disk, and from that file
 * to a map of names to checksums. InstallDictionary unpacks and writes the file and sets the
 * host's flag but leaves the map alone; Load later reads the file whole and passes it to Parse,
 * which fills the map behind Lookup and Records. AppendDictionaryRecord produces the same record
 * layout that Parse takes apart, so the two must change together.
 */
#include "prepare/ResourceDictionary.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "base/Log.h"
#include "base/MessageBox.h"
#include "base/Tick.h"
#include "base/file/FileHelpers.h"
#include "base/file/ZipArchive.h"
#include "base/stream/FileStream.h"

namespace prepare {

// "data" and "data/" both give "data/x" for entry "x"; an empty directory gives plain "x",
// relative to the working directory, where adding a slash would point at the root.
std::string DictionaryFilePath(const std::string& dataDirectory, const std::string& entryName) {
    if (dataDirectory.empty() || dataDirectory.back() == '/') {
        return dataDirectory + entryName;
    }
    return dataDirectory + "/" + entryName;
}

bool AppendDictionaryRecord(std::vector<uint8_t>& out, const std::string& name, int32_t checksum) {
    if (name.size() > kMaxDictionaryNameLength) {
        return false;
    }
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    // Unsigned, so the shifts carry no sign: -2 becomes 0xFFFFFFFE and is stored as FE FF FF FF.
    const uint32_t value = static_cast<uint32_t>(checksum);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
    return true;
}

size_t ResourceDictionary::Parse(const uint8_t* data, size_t length) {
    auto& dictionary = m_records;
    // A record is at least 5 bytes; names are short, so 24 bytes a record is a fair first estimate.
    dictionary.reserve(dictionary.size() + length / 24);
    size_t offset = 0;
    size_t records = 0;
    while (offset < length) {
        const size_t nameLength = data[offset];
        // The 5 is the length byte plus four checksum bytes: a 3-byte name needs 8 bytes, so 7
        // left ends the loop. The subtraction cannot wrap because offset is below length here.
        if (nameLength > kMaxDictionaryNameLength || length - offset < nameLength + 5) {
            kolib::Log(kolib::kLogWarning, "hashdict: record at offset %zu is malformed; %zu records kept",
                       offset, records);
            break;
        }
        const char* name = reinterpret_cast<const char*>(data + offset + 1);
        const uint8_t* value = data + offset + 1 + nameLength;
        const uint32_t checksum = static_cast<uint32_t>(value[0]) | static_cast<uint32_t>(value[1]) << 8 |
                                  static_cast<uint32_t>(value[2]) << 16 |
                                  static_cast<uint32_t>(value[3]) << 24;
        // The first checksum for a name wins, yet a duplicate still counts in `records`, so the
        // result can exceed the growth of Size().
        dictionary.try_emplace(std::string(name, nameLength), static_cast<int32_t>(checksum));
        offset += nameLength + 5;
        ++records;
    }
    return records;
}

DictionaryInstall InstallDictionary(IPrepareHost& host, const uint8_t* data, size_t length,
                                    const std::string& dataDirectory, const std::string& entryName) {
    kolib::file::CZipArchive archive;
    if (data == nullptr || !archive.Open(data, length)) {
        kolib::ShowMessage("hashdict OpenZip fail", "");
        return DictionaryInstall::kUnusable;
    }
    std::vector<uint8_t> content;
    // Starts as corrupt because a bad_alloc skips the assignment below; the failure then ends in
    // the damaged-entry branch.
    kolib::file::CZipArchive::ReadResult result = kolib::file::CZipArchive::ReadResult::kCorrupt;
    try {
        result = archive.ReadEntry(entryName, kolib::file::CZipArchive::NameCase::kInsensitive, content);
    } catch (const std::bad_alloc&) {
        // The archive comes from the CDN: an entry too large for memory is a damaged download.
        kolib::Log(kolib::kLogWarning, "hashdict: entry %s does not fit in memory", entryName.c_str());
        content.clear();
    }
    if (result == kolib::file::CZipArchive::ReadResult::kNotFound ||
        (result == kolib::file::CZipArchive::ReadResult::kOk && content.empty())) {
        kolib::ShowMessage("hashdict not found", "");
        return DictionaryInstall::kUnusable;
    }
    if (result != kolib::file::CZipArchive::ReadResult::kOk) {
        // A damaged entry must not become the current dictionary.
        kolib::ShowMessage("hashdict OpenZip fail", "");
        return DictionaryInstall::kUnusable;
    }
    const std::string path = DictionaryFilePath(dataDirectory, entryName);
    {
        kolib::stream::CFileStream file(path, kolib::stream::kFileModeCreate);
        if (!file.IsOpen() || file.Write(content.data(), static_cast<int64_t>(content.size())) !=
                                  static_cast<int64_t>(content.size())) {
            kolib::LogError(errno, "hashdict: cannot write %s:", path.c_str());
            return DictionaryInstall::kNotWritten;
        }
    }
    // Reached only after Write has taken the full content, since each failure above returns first.
    host.SetDictionaryReady();
    return DictionaryInstall::kInstalled;
}

// Merges into the records already held, which win over the file's. A malformed tail still answers
// true, as Parse's count is not looked at.
bool ResourceDictionary::Load(const std::string& path) {
    if (!kolib::file::FileExists(path)) {
        return false;
    }
    kolib::stream::CFileStream file(path, kolib::stream::kFileRead);
    if (!file.IsOpen()) {
        kolib::LogError(errno, "hashdict: cannot open %s", path.c_str());
        return false;
    }
    const uint64_t start = kolib::GetTickMs();
    struct stat status {};
    // Asks the open handle, not the path, so type and size belong to the very file being read.
    if (fstat(file.GetHandle(), &status) != 0 || !S_ISREG(status.st_mode)) {
        kolib::Log(kolib::kLogWarning, "hashdict: %s is not a file", path.c_str());
        return false;
    }
    const int64_t size = status.st_size;
    std::vector<uint8_t> content(static_cast<size_t>(size));
    int64_t done = 0;
    // A read may return less than asked, so it repeats; an empty file skips the loop and loads as
    // no records.
    while (done < size) {
        const int64_t got = file.Read(content.data() + done, size - done);
        if (got <= 0) {
            break;
        }
        done += got;
    }
    if (done != size) {
        kolib::LogError(errno, "hashdict: cannot read %s", path.c_str());
        return false;
    }
    // Parsing waits until the whole file is in memory, which keeps the map untouched on a failed
    // read.
    Parse(content.data(), content.size());
    kolib::Log(kolib::kLogWarning, "%d ms", static_cast<int>(kolib::GetTickMs() - start));
    return true;
}

// A listed checksum of 0 cannot be told from a missing name.
int32_t ResourceDictionary::Lookup(const std::string& name) const {
    const auto found = m_records.find(name);
    return found == m_records.end() ? 0 : found->second;
}

std::vector<std::pair<std::string, int32_t>> ResourceDictionary::Records() const {
    std::vector<std::pair<std::string, int32_t>> records(m_records.begin(), m_records.end());
    // The map has no order of its own; names are unique, so the name alone decides each
    // comparison.
    std::sort(records.begin(), records.end());
    return records;
}

void ResourceDictionary::Clear() {
    // Swapping with a temporary releases the bucket array too, which clear() may keep.
    std::unordered_map<std::string, int32_t>().swap(m_records);
}

}  // namespace prepare
