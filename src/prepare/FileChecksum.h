#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "prepare/SuffixList.h"

namespace prepare {

// The version mark of a file, compared with the checksum file and the resource dictionary. The
// extension is the text after the last "." of the file's own name (the last path component); a name
// without a dot has checksum 0. An extension that occurs anywhere in the suffix list (a plain,
// case-sensitive substring search of the list text) is listed: its checksum is the CRC-32 (zlib) of the
// file's plain bytes; with `scrambled` the head scramble of a cached file is undone before the CRC is
// taken. Any other file is identified by its size (low 32 bits).
//
// Nothing when the file cannot be opened or read.
std::optional<int32_t> TryFileChecksum(const std::string& path, bool scrambled, const SuffixList& suffixes);

// The same, with 0 for a file that cannot be opened or read (logged).
int32_t FileChecksum(const std::string& path, bool scrambled, const SuffixList& suffixes);

// The same rule over bytes held in memory, for a file named `name`. `data` holds the plain bytes.
int32_t BufferChecksum(const std::string& name, const uint8_t* data, size_t length,
                       const SuffixList& suffixes);

// The same rule over plain bytes that come in pieces: after the pieces of a file named `name` have been
// added in order, Result equals BufferChecksum over them joined. A piece can be checked right after it
// was read, while it is still in the processor's cache.
class CRunningChecksum {
public:
    CRunningChecksum(const std::string& name, const SuffixList& suffixes);
    void Add(const uint8_t* data, size_t length);
    int32_t Result() const;

private:
    int m_rule;
    uint32_t m_crc = 0;
    size_t m_length = 0;
};

}  // namespace prepare
