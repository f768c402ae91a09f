#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "prepare/IPrepareHost.h"

namespace prepare {

// The dictionary file is a plain run of records: a signed length byte N (0 to 127), N bytes of resource
// name ("/" separators, not terminated) and the name's checksum as a little-endian signed 32-bit number.
inline constexpr size_t kMaxDictionaryNameLength = 127;

// Appends one record to `out`. Answers false (nothing appended) for a name longer than
// kMaxDictionaryNameLength.
bool AppendDictionaryRecord(std::vector<uint8_t>& out, const std::string& name, int32_t checksum);

// How installing the dictionary archive ended.
enum class DictionaryInstall {
    kInstalled,   // the file is written and the host's dictionary-ready flag set
    kUnusable,    // the archive or its entry cannot be used (the message box said which)
    kNotWritten,  // the archive was good but the file could not be written (logged with the reason)
};

// Unpacks the dictionary archive held in memory: the entry `entryName` (any case) is written to
// `dataDirectory` under that name (DictionaryFilePath) and the host's dictionary-ready flag is set. An
// unreadable archive shows "hashdict OpenZip fail"; a missing or empty entry "hashdict not found". A file
// that cannot be written leaves the flag unset: the loading window then names the local file that failed
// instead of going on without the dictionary it was sent for.
DictionaryInstall InstallDictionary(IPrepareHost& host, const uint8_t* data, size_t length,
                                    const std::string& dataDirectory, const std::string& entryName);

// Where InstallDictionary writes the dictionary file.
std::string DictionaryFilePath(const std::string& dataDirectory, const std::string& entryName);

// The resource dictionary: each resource's name and the checksum of its current version, which decides
// whether the file service answers from the cache or downloads. Filled on the user-interface thread
// before the file service starts and only read afterwards, by the service's data thread; the thread
// start orders the two, so it needs no lock.
class ResourceDictionary {
public:
    // Adds the records of a dictionary held in memory; a name already present keeps its checksum.
    // Parsing stops at a record the format does not allow (a length byte of 128 or more, or a record
    // running past the end), keeping the records before it. Answers the number of records read.
    size_t Parse(const uint8_t* data, size_t length);

    // Reads a dictionary file into the dictionary. False (and the dictionary unchanged) when the file
    // does not exist or cannot be read.
    bool Load(const std::string& path);

    // The checksum of exactly `name`, or 0 when the dictionary does not list it.
    int32_t Lookup(const std::string& name) const;

    // Every record, sorted by name.
    std::vector<std::pair<std::string, int32_t>> Records() const;

    // The number of names.
    size_t Size() const { return m_records.size(); }

    // Empties the dictionary and frees its memory.
    void Clear();

private:
    std::unordered_map<std::string, int32_t> m_records;
};

}  // namespace prepare
