#pragma once

#include <string>

namespace prepare {

// The process-wide list of file suffixes that decides how the file service identifies a file version
// (by CRC-32 when the extension occurs in the list, by size otherwise). Set once at start-up, before any
// reader exists, and released at shutdown.
void SetSuffixList(const std::string& text);
const std::string& GetSuffixList();
void ReleaseSuffixList();

}  // namespace prepare
