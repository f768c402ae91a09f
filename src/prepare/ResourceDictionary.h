#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// Adds the records of a dictionary held in memory to the process-wide resource dictionary; a name
// already present keeps its checksum. Parsing stops at a record the format does not allow (a length
// byte of 128 or more, or a record running past the end), keeping the records before it. Answers the
// number of records read.
size_t ParseDictionary(const uint8_t* data, size_t length);

// Unpacks the dictionary archive held in memory: the entry `entryName` (any case) is written to
// `dataDirectory` under that name and the host's dictionary-ready flag is set. An unreadable archive
// shows "hashdict OpenZip fail"; a missing or empty entry "hashdict not found". Answers whether the
// flag was set.
bool InstallDictionary(IPrepareHost& host, const uint8_t* data, size_t length,
                       const std::string& dataDirectory, const std::string& entryName);

// Reads a dictionary file into the resource dictionary. False (and the dictionary unchanged) when the
// file does not exist or cannot be read.
bool LoadDictionary(const std::string& path);

// The checksum of exactly `name`, or 0 when the dictionary does not list it.
int32_t LookupChecksum(const std::string& name);

// Every record of the resource dictionary, sorted by name.
std::vector<std::pair<std::string, int32_t>> DictionaryRecords();

// The number of names in the resource dictionary.
size_t DictionarySize();

// Empties and frees the resource dictionary (at shutdown).
void ReleaseDictionary();

}  // namespace prepare
