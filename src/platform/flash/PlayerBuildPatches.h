#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::flash {

// The changes the Flash control makes to Ruffle's WebAssembly build as it serves it (CollectorPacing,
// SocketQueueCopy): each is looked for in the build's own bytes, and one the build does not hold is left
// out, so that another build is served as it is. No change alters the build's length.
class PlayerBuildPatches {
public:
    struct Patch {
        size_t offset = 0;
        std::vector<uint8_t> bytes;  // what the build holds from `offset` instead
    };

    // Looks for every change in `build`.
    PlayerBuildPatches(const uint8_t* build, size_t size);

    // The changes found, by offset, none overlapping another.
    const std::vector<Patch>& Patches() const { return m_patches; }
    // What was not found, for the log: "collector pacing", "socket queue copy".
    const std::vector<std::string>& Missing() const { return m_missing; }

private:
    void Add(const char* what, size_t offset, std::vector<uint8_t> bytes, size_t buildSize);

    std::vector<Patch> m_patches;
    std::vector<std::string> m_missing;
};

}  // namespace platform::flash
