#include "platform/flash/CollectorPacing.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

namespace platform::flash {

namespace {

// gc-arena's default pacing, laid out as the build stores it: the sleep factor 0.5 (only its two high
// bytes, little-endian), mark 0.1, trace 0.4, keep 0.05, drop 0.2, free 0.3, minimum sleep 256 bytes.
// The replacement sleeps for 1/64 of the live heap (a power of two: its low six bytes are zero as well)
// and divides every work factor by 16, which keeps their sums below one as the collector requires.
constexpr double kWorkFactors[5] = {0.1, 0.4, 0.05, 0.2, 0.3};
constexpr uint32_t kMinimumSleep = 256;
constexpr double kDefaultSleep = 0.5;
constexpr double kSleep = 1.0 / 64;
constexpr double kWorkDivisor = 16;

using Record = std::array<uint8_t, CollectorPacing::kRecordSize>;

Record RecordOf(double sleep, double divisor) {
    Record record{};
    uint8_t sleepBytes[8];
    std::memcpy(sleepBytes, &sleep, sizeof sleepBytes);
    record[0] = sleepBytes[6];
    record[1] = sleepBytes[7];
    size_t at = 2;
    for (double factor : kWorkFactors) {
        const double value = factor / divisor;
        std::memcpy(record.data() + at, &value, sizeof value);
        at += sizeof value;
    }
    std::memcpy(record.data() + at, &kMinimumSleep, sizeof kMinimumSleep);
    return record;
}

}  // namespace

std::optional<CollectorPacing::Patch> CollectorPacing::Find(const uint8_t* build, size_t size) {
    static_assert(sizeof(double) == 8 && std::endian::native == std::endian::little);
    const Record wanted = RecordOf(kDefaultSleep, 1);
    const uint8_t* end = build + size;
    const std::boyer_moore_horspool_searcher searcher(wanted.begin(), wanted.end());
    const uint8_t* found = std::search(build, end, searcher);
    if (found == end || std::search(found + 1, end, searcher) != end) {
        return std::nullopt;
    }
    Patch patch;
    patch.offset = static_cast<size_t>(found - build);
    patch.bytes = RecordOf(kSleep, kWorkDivisor);
    return patch;
}

}  // namespace platform::flash
