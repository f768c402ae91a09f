/*
 * Gathers the edits of three independent searches into one list sorted by offset, and can build
 * the served bytes from it. The constructor does the searching; Add takes a change's edits whole
 * or records the change as missing, and keeps the served size in step with the list. Offsets refer
 * to the unmodified build throughout, so Apply must be given the same bytes the constructor saw.
 */
#include "platform/flash/PlayerBuildPatches.h"

#include <algorithm>

#include "platform/flash/CollectorPacing.h"
#include "platform/flash/SocketCatchAll.h"
#include "platform/flash/SocketQueueCopy.h"

namespace platform::flash {

// The order of the searches decides a conflict: the change added first stays, and the later one is
// listed as missing.
PlayerBuildPatches::PlayerBuildPatches(const uint8_t* build, size_t size) : m_size(size), m_servedSize(size) {
    if (const auto pacing = CollectorPacing::Find(build, size)) {
        Add("collector pacing",
            {Patch{pacing->offset, pacing->bytes.size(), {pacing->bytes.begin(), pacing->bytes.end()}}});
    } else {
        m_missing.emplace_back("collector pacing");
    }
    if (const auto copy = SocketQueueCopy::Find(build, size)) {
        Add("socket queue copy", {Patch{copy->offset, copy->bytes.size(), copy->bytes}});
    } else {
        m_missing.emplace_back("socket queue copy");
    }
    if (auto catchAll = SocketCatchAll::Find(build, size)) {
        Add("socket catch-all", std::move(*catchAll));
    } else {
        m_missing.emplace_back("socket catch-all");
    }
}

void PlayerBuildPatches::Add(const char* what, std::vector<Patch> edits) {
    // Two edits conflict when their removed ranges overlap, or when both insert at the same place (their
    // order would be a guess).
    const auto conflict = [](const Patch& a, const Patch& b) {
        // An insertion conflicts with a removal that starts at its place or spans it. For a
        // removal of 4 bytes at 10, insertions at 10 to 13 conflict, and one at 14 does not.
        if (a.removed == 0 || b.removed == 0) {
            return a.offset == b.offset || (a.offset > b.offset && a.offset < b.offset + b.removed) ||
                   (b.offset > a.offset && b.offset < a.offset + a.removed);
        }
        return a.offset < b.offset + b.removed && b.offset < a.offset + a.removed;
    };
    // Every edit is checked before the first is stored, so a refused change leaves the list and
    // the size untouched. Comparing with the later edits alone still covers each pair once.
    for (size_t i = 0; i < edits.size(); ++i) {
        const Patch& edit = edits[i];
        // Subtracting after the offset check cannot wrap, where offset plus removed could.
        const bool inside = edit.offset <= m_size && edit.removed <= m_size - edit.offset;
        const bool overlaps = std::any_of(m_patches.begin(), m_patches.end(),
                                          [&](const Patch& other) { return conflict(edit, other); }) ||
                              std::any_of(edits.begin() + static_cast<long>(i) + 1, edits.end(),
                                          [&](const Patch& other) { return conflict(edit, other); });
        if (!inside || overlaps) {
            m_missing.emplace_back(what);  // two changes of the same bytes cannot both hold
            return;
        }
    }
    for (Patch& edit : edits) {
        m_servedSize = m_servedSize - edit.removed + edit.bytes.size();
        // Keeps the list sorted by offset, which Apply relies on to walk the build once from front
        // to back.
        const auto at =
            std::upper_bound(m_patches.begin(), m_patches.end(), edit.offset,
                             [](size_t value, const Patch& patch) { return value < patch.offset; });
        m_patches.insert(at, std::move(edit));
    }
}

std::vector<uint8_t> PlayerBuildPatches::Apply(const uint8_t* build) const {
    std::vector<uint8_t> served;
    served.reserve(m_servedSize);
    size_t at = 0;
    for (const Patch& patch : m_patches) {
        // Copies the untouched bytes up to the edit, then its new bytes, then skips what it
        // removed. For 10 bytes with 2 removed at 4 and 3 put in, that is 4 + 3 + 4 = 11.
        served.insert(served.end(), build + at, build + patch.offset);
        served.insert(served.end(), patch.bytes.begin(), patch.bytes.end());
        at = patch.offset + patch.removed;
    }
    served.insert(served.end(), build + at, build + m_size);
    return served;
}

}  // namespace platform::flash
