#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::flash {

// One change of a build as it is served: the `removed` bytes from `offset` of the original are served as
// `bytes` instead (an insertion removes nothing, a replacement in place removes as many as it brings).
struct BuildEdit {
    size_t offset = 0;
    size_t removed = 0;
    std::vector<uint8_t> bytes;
};

}  // namespace platform::flash
