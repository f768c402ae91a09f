#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/flash/BuildEdit.h"

namespace platform::flash {

// The changes the Flash control makes to Ruffle's WebAssembly build as it serves it (CollectorPacing,
// SocketQueueCopy, SocketCatchAll): each is looked for in the build's own bytes, and one the build does
// not hold is left out whole, so that another build is served as it is.
class PlayerBuildPatches {
public:
    using Patch = BuildEdit;

    // Looks for every change in `build`.
    PlayerBuildPatches(const uint8_t* build, size_t size);

    // The edits of the changes found, by offset, none overlapping another.
    const std::vector<Patch>& Patches() const { return m_patches; }
    // What was not found, for the log: "collector pacing", "socket queue copy", "socket catch-all".
    const std::vector<std::string>& Missing() const { return m_missing; }
    // The size of the build as served.
    size_t ServedSize() const { return m_servedSize; }
    // The served build, whole (the control serves it in pieces without a copy; tests read it whole).
    std::vector<uint8_t> Apply(const uint8_t* build) const;

private:
    // Adds the edits of one change, or none of them when one lies outside the build or overlaps another.
    void Add(const char* what, std::vector<Patch> edits);

    size_t m_size;
    size_t m_servedSize;
    std::vector<Patch> m_patches;
    std::vector<std::string> m_missing;
};

}  // namespace platform::flash
