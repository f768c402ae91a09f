// The collector pacing the Flash control gives Ruffle: found exactly where the build keeps gc-arena's
// defaults, in both layouts a build can store them in, never guessed, and present in the Ruffle builds
// the program embeds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/EmbeddedRuffleBuilds.h"
#include "platform/flash/CollectorPacing.h"

namespace {

using platform::flash::CollectorPacing;
using Bytes = std::vector<uint8_t>;

void Append(Bytes& out, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

void AppendDouble(Bytes& out, double value) {
    Append(out, &value, sizeof value);
}

// gc-arena's default record after `sleepBytes` (the build's bytes of the sleep factor 0.5), between
// `before` and 40 bytes of filler.
Bytes Build(const Bytes& sleepBytes, Bytes before = Bytes(100, 0x41), uint32_t minimumSleep = 256) {
    Bytes build = std::move(before);
    Append(build, sleepBytes.data(), sleepBytes.size());
    for (double factor : {0.1, 0.4, 0.05, 0.2, 0.3}) {
        AppendDouble(build, factor);
    }
    Append(build, &minimumSleep, sizeof minimumSleep);
    build.insert(build.end(), 40, 0x2a);
    return build;
}

const Bytes kHighBytesOnly = {0xe0, 0x3f};                 // a data segment starts inside the value
const Bytes kWholeValue = {0, 0, 0, 0, 0, 0, 0xe0, 0x3f};  // the value whole in the data

double DoubleAt(const Bytes& bytes, size_t at) {
    double value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

Bytes Patched(Bytes build, const CollectorPacing::Patch& patch) {
    std::copy(patch.bytes.begin(), patch.bytes.end(), build.begin() + static_cast<long>(patch.offset));
    return build;
}

TEST(CollectorPacing, ReplacesTheDefaultsInBothLayouts) {
    for (const Bytes& sleepBytes : {kHighBytesOnly, kWholeValue}) {
        SCOPED_TRACE(sleepBytes.size());
        const Bytes build = Build(sleepBytes);
        const auto patch = CollectorPacing::Find(build.data(), build.size());
        ASSERT_TRUE(patch.has_value());
        const size_t record = 100 + sleepBytes.size() - 2;
        EXPECT_EQ(patch->offset, record);
        const Bytes patched = Patched(build, *patch);
        // Nothing outside the record changes; the sleep factor reads whole as 1/64 in either layout.
        EXPECT_TRUE(std::equal(build.begin(), build.begin() + static_cast<long>(record), patched.begin()));
        EXPECT_TRUE(std::equal(build.end() - 40, build.end(), patched.end() - 40));
        Bytes sleep(6, 0);
        sleep.insert(sleep.end(), patched.begin() + static_cast<long>(record),
                     patched.begin() + static_cast<long>(record) + 2);
        EXPECT_EQ(DoubleAt(sleep, 0), 1.0 / 64);
        const size_t factors = record + 2;
        const double mark = DoubleAt(patched, factors), trace = DoubleAt(patched, factors + 8),
                     keep = DoubleAt(patched, factors + 16), drop = DoubleAt(patched, factors + 24),
                     free = DoubleAt(patched, factors + 32);
        EXPECT_DOUBLE_EQ(mark, 0.1 / 16);
        EXPECT_DOUBLE_EQ(trace, 0.4 / 16);
        EXPECT_DOUBLE_EQ(keep, 0.05 / 16);
        EXPECT_DOUBLE_EQ(drop, 0.2 / 16);
        EXPECT_DOUBLE_EQ(free, 0.3 / 16);
        // The collector must still outrun allocation on every path a value can take.
        EXPECT_LT(mark + trace + keep, 1.0);
        EXPECT_LT(drop + free, 1.0);
        EXPECT_LT(mark + drop + keep, 1.0);
        uint32_t minimumSleep;
        std::memcpy(&minimumSleep, patched.data() + factors + 40, sizeof minimumSleep);
        EXPECT_EQ(minimumSleep, 256u);
    }
}

TEST(CollectorPacing, LeavesBuildsWithoutOneDefaultRecordAlone) {
    Bytes twice = Build(kHighBytesOnly);
    const Bytes second = Build(kHighBytesOnly);
    twice.insert(twice.end(), second.begin(), second.end());
    const Bytes cut(second.begin(), second.end() - 41);  // ends inside the minimum sleep
    const struct {
        const char* what;
        Bytes build;
    } cases[] = {
        {"no record", Bytes(4096, 0)},
        {"empty", {}},
        {"two records", twice},
        {"another sleep factor", Build({0xf0, 0x3f})},
        {"another minimum sleep", Build(kHighBytesOnly, Bytes(100, 0x41), 4096)},
        {"cut short", cut},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(CollectorPacing::Find(c.build.data(), c.build.size()).has_value()) << c.what;
    }
}

// The builds the program embeds: an update of Ruffle that moves or changes the record shows here.
TEST(CollectorPacing, FoundInTheEmbeddedRuffleBuilds) {
    const auto builds = testing_support::ReadEmbeddedRuffleBuilds();
    for (const auto& build : builds) {
        EXPECT_TRUE(CollectorPacing::Find(build.bytes.data(), build.bytes.size()).has_value()) << build.path;
    }
    EXPECT_GE(builds.size(), 1u);
}

}  // namespace
