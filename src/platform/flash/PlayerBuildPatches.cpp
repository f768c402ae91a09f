#include "platform/flash/PlayerBuildPatches.h"

#include <algorithm>

#include "platform/flash/CollectorPacing.h"
#include "platform/flash/SocketQueueCopy.h"

namespace platform::flash {

PlayerBuildPatches::PlayerBuildPatches(const uint8_t* build, size_t size) {
    if (const auto pacing = CollectorPacing::Find(build, size)) {
        Add("collector pacing", pacing->offset, {pacing->bytes.begin(), pacing->bytes.end()}, size);
    } else {
        m_missing.emplace_back("collector pacing");
    }
    if (const auto copy = SocketQueueCopy::Find(build, size)) {
        Add("socket queue copy", copy->offset, copy->bytes, size);
    } else {
        m_missing.emplace_back("socket queue copy");
    }
}

void PlayerBuildPatches::Add(const char* what, size_t offset, std::vector<uint8_t> bytes, size_t buildSize) {
    const size_t end = offset + bytes.size();
    const bool inside = offset <= buildSize && bytes.size() <= buildSize - offset;
    const bool overlaps = std::any_of(m_patches.begin(), m_patches.end(), [&](const Patch& other) {
        return offset < other.offset + other.bytes.size() && other.offset < end;
    });
    if (!inside || overlaps) {
        m_missing.emplace_back(what);  // two changes of the same bytes cannot both hold
        return;
    }
    const auto at = std::upper_bound(m_patches.begin(), m_patches.end(), offset,
                                     [](size_t value, const Patch& patch) { return value < patch.offset; });
    m_patches.insert(at, Patch{offset, std::move(bytes)});
}

}  // namespace platform::flash
