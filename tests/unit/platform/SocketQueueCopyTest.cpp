// The block copies the Flash control puts into Ruffle's socket byte queue: found only where the build
// holds the byte loop exactly once and can run the copy instruction, of the loop's own length, and making
// a build that the WebAssembly validator accepts. (What the movie then reads is checked end to end, under
// the real player, in the Flash control's display tests.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/EmbeddedRuffleBuilds.h"
#include "platform/flash/PlayerBuildPatches.h"
#include "platform/flash/SocketQueueCopy.h"
#include "support/TestSupport.h"

namespace {

using platform::flash::PlayerBuildPatches;
using platform::flash::SocketQueueCopy;
using Bytes = std::vector<uint8_t>;

// The feature the block copies need, as a build's target_features section names it.
const std::string kBulkMemoryFeature = std::string("+\x0b") + "bulk-memory";

bool HasBulkMemory(const Bytes& build) {
    return std::search(build.begin(), build.end(), kBulkMemoryFeature.begin(), kBulkMemoryFeature.end()) !=
           build.end();
}

// The build (made with bulk memory, the one WebKit loads) gets the copies in place of the loop, the other
// is served as it is, and a patched build is still a valid module.
TEST(SocketQueueCopy, PatchesTheEmbeddedBulkMemoryBuildIntoAValidModule) {
    int patched = 0;
    for (const auto& embedded : testing_support::ReadEmbeddedRuffleBuilds()) {
        SCOPED_TRACE(embedded.path.string());
        const Bytes& build = embedded.bytes;
        const auto copy = SocketQueueCopy::Find(build.data(), build.size());
        EXPECT_EQ(copy.has_value(), HasBulkMemory(build));
        if (!copy) {
            continue;
        }
        ++patched;
        const PlayerBuildPatches patches(build.data(), build.size());
        EXPECT_TRUE(patches.Missing().empty());
        // The loop's bytes are replaced in place by copies of the same length that end with the padding,
        // not inside an instruction.
        const auto& edits = patches.Patches();
        const auto edit = std::find_if(edits.begin(), edits.end(), [&](const PlayerBuildPatches::Patch& p) {
            return p.offset == copy->offset;
        });
        ASSERT_NE(edit, edits.end());
        EXPECT_EQ(edit->removed, edit->bytes.size());
        EXPECT_EQ(edit->bytes, copy->bytes);
        EXPECT_EQ(copy->bytes.back(), 0x01);

        const Bytes served = patches.Apply(build.data());
        ASSERT_EQ(served.size(), patches.ServedSize());
        testing_support::CTempDir dir;
        EXPECT_TRUE(testing_support::IsValidWasmModule(served, dir.Path()))
            << "the patched build is no valid module";
    }
    EXPECT_EQ(patched, 1);
}

// The loop as the embedded build holds it; empty when no embedded build does.
Bytes EmbeddedLoop() {
    for (const auto& embedded : testing_support::ReadEmbeddedRuffleBuilds()) {
        const Bytes& build = embedded.bytes;
        if (const auto copy = SocketQueueCopy::Find(build.data(), build.size())) {
            const auto at = build.begin() + static_cast<long>(copy->offset);
            return Bytes(at, at + static_cast<long>(copy->bytes.size()));
        }
    }
    return {};
}

// Synthetic builds around that loop: once and with the feature it is found at its place; twice, cut
// short or without the feature it is not.
TEST(SocketQueueCopy, OnlyOneWholeLoopInABuildWithBulkMemory) {
    const Bytes loop = EmbeddedLoop();
    ASSERT_FALSE(loop.empty()) << "no embedded build holds the loop";
    const std::string& feature = kBulkMemoryFeature;
    const auto make = [&](int loops, bool withFeature, size_t cut) {
        Bytes made(64, 0x2a);
        for (int i = 0; i < loops; ++i) {
            made.insert(made.end(), loop.begin(), loop.end() - static_cast<long>(cut));
            made.insert(made.end(), 16, 0x2a);
        }
        if (withFeature) {
            made.insert(made.end(), feature.begin(), feature.end());
        }
        return made;
    };
    const Bytes once = make(1, true, 0);
    const auto found = SocketQueueCopy::Find(once.data(), once.size());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->offset, 64u);
    EXPECT_EQ(found->bytes.size(), loop.size());
    const struct {
        const char* what;
        Bytes build;
    } cases[] = {
        {"twice", make(2, true, 0)},
        {"no bulk memory", make(1, false, 0)},
        {"cut short", make(1, true, 1)},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(SocketQueueCopy::Find(c.build.data(), c.build.size()).has_value()) << c.what;
    }
}

}  // namespace
