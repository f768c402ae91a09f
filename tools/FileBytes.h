#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Reads a whole regular file. Answers false with `error` set when it cannot be opened or read, or is a
// folder, FIFO or device (never waited on).
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so a failure never leaves
// half a file behind. Answers false with `error` set.
bool WriteFileBytes(const std::string& path, const uint8_t* bytes, size_t length, std::string& error);

}  // namespace tools
