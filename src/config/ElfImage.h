#pragma once

#include <cstdint>
#include <optional>

namespace config {

// Where the executable image ends inside its file: the largest end of the ELF header, the program header
// table, the section header table, any section that occupies file bytes and any segment. Whatever lies
// after it was appended. Answers nothing when the bytes are not a well-formed ELF file (32 or 64 bit,
// either byte order) or a table lies outside them.
std::optional<uint64_t> ComputeElfImageEnd(const uint8_t* data, uint64_t size);

}  // namespace config
